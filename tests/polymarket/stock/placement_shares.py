#!/usr/bin/env python3
"""Expected wire amounts for PolymarketTradingTest.StakesBuyAtTheTickPrice, computed with
Python's decimal module.

The ladder's odds are 1/p rounded half to even to 6 places. A placement takes p back from
them (1/odds rounded half away from zero to the tick's price decimals), buys stake / p shares
cut (floor) to two decimals, and pays shares * p. Prints C++ table rows; a row marked "old"
is one that the stake * odds product would have refused or posted differently.
"""
from decimal import Decimal, ROUND_HALF_EVEN, ROUND_HALF_UP, ROUND_FLOOR, getcontext

getcontext().prec = 60
PRICE_DECIMALS = {"0.01": 2, "0.001": 3}
# kind: "back" buys the outcome, "sell" lays by selling held shares, "other" lays by buying
# the other outcome at 1 - p.
CASES = [  # (tick, kind, probability, stake, minimum); None stake: minimum * p
    ("0.01", "back", "0.01", None, "5"),
    ("0.01", "back", "0.07", None, "5"),
    ("0.01", "back", "0.13", None, "5"),
    ("0.01", "back", "0.29", None, "5"),
    ("0.01", "back", "0.43", None, "5"),
    ("0.01", "back", "0.57", None, "5"),
    ("0.01", "back", "0.99", None, "5"),
    ("0.01", "back", "0.03", None, "15"),
    ("0.001", "back", "0.001", None, "5"),
    ("0.001", "back", "0.137", None, "5"),
    ("0.001", "back", "0.173", None, "5"),
    ("0.001", "back", "0.333", None, "5"),
    ("0.001", "back", "0.681", None, "5"),
    ("0.001", "back", "0.999", None, "5"),
    ("0.001", "back", "0.137", "13.70", "5"),
    ("0.01", "sell", "0.43", "4.30", "5"),
    ("0.01", "other", "0.43", "4.30", "5"),
    ("0.001", "back", "0.104", "99999.99", "5"),
]
q = lambda v, d, r: v.quantize(Decimal(1).scaleb(-d), rounding=r)
units = lambda v: str((v * 1000000).quantize(Decimal(1), rounding=ROUND_HALF_UP))
for tick, kind, prob, stake, minimum in CASES:
    d = PRICE_DECIMALS[tick]
    p0 = Decimal(prob)
    odds = q(1 / p0, 6, ROUND_HALF_EVEN)
    stake = Decimal(stake) if stake else Decimal(minimum) * p0
    p = q(1 / odds, d, ROUND_HALF_UP)
    assert p == p0
    shares = q(stake / p, 2, ROUND_FLOOR)
    assert shares >= Decimal(minimum)
    paid = shares * p
    assert paid <= stake
    old = q(stake * odds, 2, ROUND_FLOOR)
    # A sell gives the shares (maker) and takes the collateral; a buy the reverse.
    if kind == "other":
        paid = shares * (1 - p)
    maker, taker = (units(shares), units(paid)) if kind == "sell" else (units(paid), units(shares))
    mark = " // old" if old != shares else ""
    print(f'        {{"{tick}", Kind::{kind.capitalize()}, "{odds.normalize():f}", '
          f'"{stake.normalize():f}", "{minimum}", "{maker}", "{taker}"}},{mark}')

#!/usr/bin/env python3
"""Writes a version-3 engine.db the way another writer of the format may have left it, and
the values its rows stand for.

Usage: make-engine-db.py DATABASE EXPECTED_JSON

The numbers are stored in the text forms a reader must accept (blanks around, a leading or
trailing sign, group separators, an exponent) and the dates with seven fractional digits.
EXPECTED_JSON holds, per row, what a reader must get: decimals as their canonical text with
the written scale kept, dates as Unix milliseconds (the fraction cut to milliseconds).
Only the Python standard library is used.
"""

import datetime
import decimal
import json
import sqlite3
import sys

SCHEMA = """
CREATE TABLE StockMarkets (Id INTEGER PRIMARY KEY AUTOINCREMENT, Stock INTEGER NOT NULL,
  MarketId TEXT NOT NULL, Name TEXT NOT NULL, EventId TEXT NOT NULL, EventName TEXT NOT NULL,
  SportId TEXT, SportName TEXT, GameId TEXT, State INTEGER NOT NULL, InPlay INTEGER NOT NULL,
  StartAt TEXT, LiveAt TEXT, DateUpdated TEXT NOT NULL, UNIQUE (Stock, MarketId));
CREATE TABLE StockRunners (Id INTEGER PRIMARY KEY AUTOINCREMENT,
  StockMarketId INTEGER NOT NULL REFERENCES StockMarkets (Id), RunnerId TEXT NOT NULL,
  Title TEXT NOT NULL, SortOrder INTEGER NOT NULL, UNIQUE (StockMarketId, RunnerId));
CREATE TABLE Tasks (Id INTEGER PRIMARY KEY AUTOINCREMENT, Stock INTEGER NOT NULL,
  Account TEXT NOT NULL, Type INTEGER NOT NULL, Name TEXT NOT NULL, Status INTEGER NOT NULL,
  StopReason INTEGER NOT NULL, IsActive INTEGER NOT NULL, Setting TEXT NOT NULL,
  DateCreated TEXT NOT NULL, ClosedAt TEXT, DateUpdated TEXT NOT NULL);
CREATE TABLE Workers (Id INTEGER PRIMARY KEY AUTOINCREMENT,
  TaskId INTEGER NOT NULL REFERENCES Tasks (Id), StockMarketId INTEGER REFERENCES StockMarkets (Id),
  MarketId TEXT NOT NULL, Status INTEGER NOT NULL, Reason INTEGER NOT NULL,
  IsActive INTEGER NOT NULL, Pnl TEXT NOT NULL, ClosedAt TEXT, Scope TEXT NOT NULL,
  Setting TEXT NOT NULL, DateUpdated TEXT NOT NULL);
CREATE TABLE Executors (Id INTEGER PRIMARY KEY AUTOINCREMENT,
  WorkerId INTEGER NOT NULL REFERENCES Workers (Id), MarketId TEXT NOT NULL,
  RunnerId TEXT NOT NULL, Type INTEGER NOT NULL, Role INTEGER NOT NULL, Setting TEXT NOT NULL,
  KeepInPlay INTEGER NOT NULL, Side INTEGER NOT NULL, Price TEXT NOT NULL, Size TEXT NOT NULL,
  AvgPriceMatched TEXT, SizeMatched TEXT, Status INTEGER NOT NULL, Reason INTEGER NOT NULL,
  CreatedAt INTEGER NOT NULL, UpdatedAt INTEGER NOT NULL);
CREATE TABLE Orders (Id INTEGER PRIMARY KEY AUTOINCREMENT,
  ExecutorId INTEGER NOT NULL REFERENCES Executors (Id), BetId TEXT NOT NULL,
  Status INTEGER NOT NULL, Price TEXT NOT NULL, Size TEXT NOT NULL, AvgPriceMatched TEXT,
  SizeMatched TEXT, SizeRemaining TEXT, SizeCancelled TEXT, Error TEXT, RejectCode TEXT,
  PlacedAt INTEGER NOT NULL, UpdatedAt INTEGER NOT NULL);
CREATE TABLE Trades (Id INTEGER PRIMARY KEY AUTOINCREMENT,
  OrderId INTEGER NOT NULL REFERENCES Orders (Id), TradeId TEXT NOT NULL, Time INTEGER NOT NULL,
  Price TEXT NOT NULL, Size TEXT NOT NULL);
CREATE INDEX IX_Tasks_Active ON Tasks (Stock, Account, IsActive);
CREATE INDEX IX_Workers_Task ON Workers (TaskId, IsActive);
CREATE INDEX IX_Executors_Worker ON Executors (WorkerId);
CREATE INDEX IX_Orders_Executor ON Orders (ExecutorId);
CREATE INDEX IX_Trades_Order ON Trades (OrderId);
CREATE TABLE Books (Id INTEGER PRIMARY KEY AUTOINCREMENT,
  StockMarketId INTEGER NOT NULL REFERENCES StockMarkets (Id), RunnerId TEXT NOT NULL,
  Level INTEGER NOT NULL, TimePublish INTEGER NOT NULL, TimeReceived INTEGER NOT NULL,
  InPlay INTEGER NOT NULL, BackPrice TEXT NOT NULL, BackSize TEXT NOT NULL,
  LayPrice TEXT NOT NULL, LaySize TEXT NOT NULL, State INTEGER NOT NULL);
CREATE TABLE Actions (Id INTEGER PRIMARY KEY AUTOINCREMENT, Time INTEGER NOT NULL,
  StockMarketId INTEGER NOT NULL REFERENCES StockMarkets (Id),
  WorkerId INTEGER NOT NULL REFERENCES Workers (Id), RunnerId TEXT NOT NULL,
  ActionType INTEGER NOT NULL, MarketState INTEGER NOT NULL, Back TEXT, Lay TEXT,
  OrderId INTEGER, Side INTEGER, OrderPrice TEXT, OrderSize TEXT, OrderStatus INTEGER,
  ExecutorId INTEGER, Role INTEGER, Kind INTEGER, Reason INTEGER, ExecutorPrice TEXT,
  ExecutorSize TEXT, FillMatched TEXT, FillAvgPrice TEXT, PosBackStake TEXT, PosBackValue TEXT,
  PosLayStake TEXT, PosLayValue TEXT, Book TEXT);
CREATE TABLE TaskDrafts (Id INTEGER PRIMARY KEY AUTOINCREMENT, Stock INTEGER NOT NULL,
  Account TEXT NOT NULL, Type INTEGER NOT NULL, Setting TEXT NOT NULL,
  DateCreated TEXT NOT NULL, DateUpdated TEXT NOT NULL);
CREATE INDEX IX_TaskDrafts_Account ON TaskDrafts (Stock, Account);
CREATE INDEX IX_Books_Market ON Books (StockMarketId, RunnerId, TimePublish);
CREATE INDEX IX_Actions_Worker ON Actions (WorkerId);
CREATE INDEX IX_Actions_Market ON Actions (StockMarketId, RunnerId, Time);
PRAGMA user_version = 3;
"""

# Number texts as stored, and the value each stands for (canonical text, scale kept).
NUMBERS = {
    " 2.50 ": "2.50",
    "+1.5": "1.5",
    "1.5-": "-1.5",
    "1,000.25": "1000.25",
    "1E-2": "0.01",
    "0.550": "0.550",
    "-0": "0",
}


def number(text):
    """The value a stored number text stands for, by the rules of the format."""
    t = text.strip()
    negative = False
    if t.endswith("-"):
        negative, t = True, t[:-1]
    value = decimal.Decimal(t.replace(",", ""))
    if negative:
        value = -value
    canonical = "0" if value.is_zero() else str(value)
    assert canonical == NUMBERS[text], (text, canonical)
    return canonical


def unix_ms(text):
    """Unix milliseconds of a round-trip UTC text; a seven-digit fraction is cut to three."""
    assert text.endswith("Z")
    whole, _, fraction = text[:-1].partition(".")
    moment = datetime.datetime.strptime(whole, "%Y-%m-%dT%H:%M:%S")
    moment = moment.replace(tzinfo=datetime.timezone.utc)
    return int(moment.timestamp()) * 1000 + int((fraction + "000")[:3])


CREATED = "2026-01-02T03:04:05.1234567Z"
CLOSED = "2026-03-04T05:06:07.9999999Z"
UPDATED = "2026-01-02T03:04:05.0000000Z"


def main(database, expected_path):
    db = sqlite3.connect(database)
    db.execute("PRAGMA journal_mode = WAL")
    db.executescript(SCHEMA)
    db.execute(
        "INSERT INTO StockMarkets VALUES (1, 3, '0xm', 'Winner', 'e', 'Final', NULL, NULL, NULL,"
        " 1, 0, ?, NULL, ?)", (CREATED, UPDATED))
    db.execute(
        "INSERT INTO Tasks VALUES (1, 3, 'acc', 1, 'Zoë', 0, 0, 1, '{\"Price\":1.50}', ?, ?, ?)",
        (CREATED, CLOSED, UPDATED))
    db.execute(
        "INSERT INTO Workers VALUES (1, 1, 1, '0xm', 0, 0, 1, ' 2.50 ', ?, '{}', '{\"Phase\":2}',"
        " ?)", (CLOSED, UPDATED))
    db.execute(
        "INSERT INTO Executors VALUES (1, 1, '0xm', 'r1', 2, 1, '{}', 1, 1, '+1.5', '1,000.25',"
        " '1E-2', '1.5-', 0, 0, 1767323045678, 1767323045678)")
    db.execute(
        "INSERT INTO Orders VALUES (1, 1, 'B1', 32, '0.550', ' 2.50 ', '1E-2', '+1.5',"
        " '1,000.25', '-0', NULL, 'CODE', 1767323045679, 1767323045679)")
    db.execute("INSERT INTO Trades VALUES (1, 1, 't1', 1767323046000, '1E-2', '1.5-')")
    db.execute("INSERT INTO Trades VALUES (2, 1, 't2', 1767323047000, '+1.5', ' 2.50 ')")
    db.execute(
        "INSERT INTO Books VALUES (1, 1, 'r1', 0, 1767323045000, 1767323045001, 1, ' 2.50 ',"
        " '1,000.25', '+1.5', '1E-2', 1)")
    db.execute(
        "INSERT INTO Actions (Id, Time, StockMarketId, WorkerId, RunnerId, ActionType,"
        " MarketState, Back, Lay, OrderId, Side, OrderPrice, OrderSize, OrderStatus, ExecutorId,"
        " Role, Kind, Reason, ExecutorPrice, ExecutorSize, FillMatched, FillAvgPrice, Book)"
        " VALUES (1, 1767323045500, 1, 1, 'r1', 632, 2, '1.5-', '+1.5', 1, 1, '0.550', '1,000.25',"
        " 32, 1, 1, 2, 0, '1E-2', ' 2.50 ', '-0', '1E-2', '[0.55 120][][]|[][][]')")
    db.execute(
        "INSERT INTO TaskDrafts VALUES (1, 3, 'acc', 1, '{}', ?, ?)", (CREATED, UPDATED))
    db.commit()
    db.close()

    expected = {
        "task": {"dateCreated": unix_ms(CREATED), "closedAt": unix_ms(CLOSED)},
        "worker": {"pnl": number(" 2.50 "), "closedAt": unix_ms(CLOSED)},
        "executor": {"price": number("+1.5"), "size": number("1,000.25"),
                     "avgPriceMatched": number("1E-2"), "sizeMatched": number("1.5-")},
        "order": {"price": number("0.550"), "size": number(" 2.50 "),
                  "avgPriceMatched": number("1E-2"), "sizeMatched": number("+1.5"),
                  "sizeRemaining": number("1,000.25"), "sizeCancelled": number("-0")},
        "trades": [{"price": number("1E-2"), "size": number("1.5-")},
                   {"price": number("+1.5"), "size": number(" 2.50 ")}],
        "book": {"backPrice": number(" 2.50 "), "backSize": number("1,000.25"),
                 "layPrice": number("+1.5"), "laySize": number("1E-2")},
        "action": {"back": number("1.5-"), "lay": number("+1.5"),
                   "orderPrice": number("0.550"), "orderSize": number("1,000.25"),
                   "executorPrice": number("1E-2"), "executorSize": number(" 2.50 "),
                   "fillMatched": number("-0"), "fillAvgPrice": number("1E-2")},
        "draft": {"dateCreated": unix_ms(CREATED)},
    }
    with open(expected_path, "w", encoding="utf-8") as out:
        json.dump(expected, out, indent=1)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])

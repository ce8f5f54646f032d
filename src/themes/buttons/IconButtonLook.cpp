#include "themes/buttons/IconButtonLook.h"

#include <span>
#include <utility>

namespace vexlane {

using namespace Qt::StringLiterals;

namespace {

// What a rule requires: style classes and states, all of them.
enum Need : unsigned {
    Always = 0,
    Danger = 1u << 0,
    Good = 1u << 1,
    Square = 1u << 2,
    Hover = 1u << 3,
    Pressed = 1u << 4,
    Disabled = 1u << 5,
    Checked = 1u << 6,
};

struct Rule {
    unsigned need;
    void (*apply)(IconButtonLook&);
};

// The rules of each kind, in the order they apply; a later one overrides an earlier one.
const Rule kButtonRules[] = {
    {Hover, [](IconButtonLook& l) { l.foreground = u"Icon.On"_s; }},
    {Pressed, [](IconButtonLook& l) { l.background = u"SemiColorFill1"_s; }},
    {Pressed, [](IconButtonLook& l) { l.foreground = u"Icon.On"_s; }},
    {Disabled, [](IconButtonLook& l) { l.opacity = 0.4; }},
    {Disabled, [](IconButtonLook& l) { l.handCursor = false; }},
    {Danger | Hover, [](IconButtonLook& l) { l.background = u"Ladder.CancelBg"_s; }},
    {Danger | Hover, [](IconButtonLook& l) { l.foreground = u"SemiColorWhite"_s; }},
    {Square, [](IconButtonLook& l) { l.radius = 0; }},
};

// Toggles and choice buttons start alike: faded at rest, full and filled under the pointer.
const Rule kChoiceRules[] = {
    {Always, [](IconButtonLook& l) { l.opacity = 0.65; }},
    {Hover, [](IconButtonLook& l) { l.opacity = 1; }},
    {Hover, [](IconButtonLook& l) { l.background = u"SemiColorFill1"_s; }},
    {Pressed, [](IconButtonLook& l) { l.background = u"SemiColorFill2"_s; }},
    {Pressed, [](IconButtonLook& l) { l.foreground = u"Icon.On"_s; }},
    {Disabled, [](IconButtonLook& l) { l.opacity = 0.35; }},
    {Disabled, [](IconButtonLook& l) { l.handCursor = false; }},
};

// After kChoiceRules.
const Rule kToggleRules[] = {
    {Checked, [](IconButtonLook& l) { l.opacity = 1; }},
    {Checked, [](IconButtonLook& l) { l.foreground = u"Icon.On"_s; }},
    {Good | Checked, [](IconButtonLook& l) { l.foreground = u"Icon.Good"_s; }},
    {Square, [](IconButtonLook& l) { l.radius = 0; }},
};

// After kChoiceRules.
const Rule kRadioRules[] = {
    {Checked, [](IconButtonLook& l) { l.opacity = 1; }},
    {Checked, [](IconButtonLook& l) { l.background = u"SemiColorFill1"_s; }},
    {Checked, [](IconButtonLook& l) { l.foreground = u"Icon.On"_s; }},
};

// A panel tab's frame is never filled nor rounded: it shows its state by opacity alone.
const Rule kPanelTabRules[] = {
    {Always, [](IconButtonLook& l) { l.radius = 0; }},
    {Always, [](IconButtonLook& l) { l.opacity = 0.65; }},
    {Hover, [](IconButtonLook& l) { l.opacity = 1; }},
    {Checked, [](IconButtonLook& l) { l.opacity = 1; }},
    {Disabled, [](IconButtonLook& l) { l.opacity = 0.35; }},
    {Disabled, [](IconButtonLook& l) { l.handCursor = false; }},
};

// An exchange tab has settings of its own, not the shared icon-button ones.
const Rule kStockTabRules[] = {
    {Always, [](IconButtonLook& l) { l.radius = 0; }},
    {Always, [](IconButtonLook& l) { l.foreground = u"SemiColorText2"_s; }},
    {Hover, [](IconButtonLook& l) { l.foreground = u"SemiColorText0"_s; }},
    {Checked, [](IconButtonLook& l) { l.background = u"SemiColorFill0"_s; }},
    {Checked, [](IconButtonLook& l) { l.underline = u"SemiColorWarning"_s; }},
    {Checked, [](IconButtonLook& l) { l.foreground = u"SemiColorWarning"_s; }},
};

// The rules of `kind` in order: a shared first part (possibly empty) and its own.
std::pair<std::span<const Rule>, std::span<const Rule>> rulesOf(IconButtonKind kind)
{
    switch (kind) {
    case IconButtonKind::Button:
        return {{}, kButtonRules};
    case IconButtonKind::Toggle:
        return {kChoiceRules, kToggleRules};
    case IconButtonKind::Radio:
        return {kChoiceRules, kRadioRules};
    case IconButtonKind::PanelTab:
        return {{}, kPanelTabRules};
    case IconButtonKind::StockTab:
        return {{}, kStockTabRules};
    }
    return {};
}

} // namespace

IconButtonClasses IconButtonClasses::fromNames(const QStringList& names)
{
    return IconButtonClasses{names.contains(u"danger"_s), names.contains(u"good"_s),
                             names.contains(u"square"_s)};
}

IconButtonLook iconButtonLook(IconButtonKind kind, IconButtonClasses classes, ControlStates states)
{
    const unsigned have = (classes.danger ? Danger : 0u) | (classes.good ? Good : 0u) |
                          (classes.square ? Square : 0u) | (states.hovered ? Hover : 0u) |
                          (states.pressed ? Pressed : 0u) | (states.disabled ? Disabled : 0u) |
                          (states.checked ? Checked : 0u);
    IconButtonLook look;
    const auto [shared, own] = rulesOf(kind);
    for (std::span<const Rule> rules : {shared, own}) {
        for (const Rule& rule : rules) {
            if ((rule.need & have) == rule.need)
                rule.apply(look);
        }
    }
    return look;
}

} // namespace vexlane

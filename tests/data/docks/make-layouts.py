#!/usr/bin/env python3
"""Writes the expected bytes of two workspace layout files, independently of the program.

    python3 make-layouts.py        (writes default-layout.json and rich-layout.json here)

The member lists below are transcribed by hand from the description of the layout file:
for each stored class its members in file order, each with its kind and the value a new
object starts with. The writer follows the file rules: "$id" counted from "1" in the order
a depth-first walk first meets each object with identity, "$type" for dockables and
windows, {"$ref": id} for an object met again, {"$id", "$values"} for lists, null and
absent values left out, NaN and the infinities as strings, shortest round-trip doubles,
two-space indent with CR LF, and the default escaping (everything outside printable
ASCII, and " & ' + < > ` as \\u escapes with upper-case hex digits).

Only the Python standard library is used. The program's tests compare against the
committed output files, so this script need not run on CI.
"""

import math
import os

NAN = float("nan")
INF = float("inf")

# Kinds: flag, oflag (optional flag), int, enum, oenum (optional enum), num, text, rect,
# orect (optional rect), policy, overrides, dockable, root, window, tooldock, dlist, wlist.

DOCKABLE = [
    ("Id", "text", ""),
    ("Title", "text", ""),
    ("Owner", "dockable", None),
    ("IsEmpty", "flag", False),
    ("IsCollapsable", "flag", True),
    ("Proportion", "num", NAN),
    ("Dock", "enum", 0),
    ("DockingState", "enum", 1),
    ("Column", "int", 0),
    ("Row", "int", 0),
    ("ColumnSpan", "int", 1),
    ("RowSpan", "int", 1),
    ("IsSharedSizeScope", "flag", False),
    ("CollapsedProportion", "num", NAN),
    ("MinWidth", "num", NAN),
    ("MaxWidth", "num", NAN),
    ("MinHeight", "num", NAN),
    ("MaxHeight", "num", NAN),
    ("CanClose", "flag", True),
    ("CanPin", "flag", True),
    ("KeepPinnedDockableVisible", "flag", False),
    ("PinnedDockDisplayModeOverride", "oenum", None),
    ("PinnedBounds", "orect", None),
    ("CanFloat", "flag", True),
    ("CanDrag", "flag", True),
    ("CanDrop", "flag", True),
    ("CanDockAsDocument", "flag", True),
    ("DockCapabilityOverrides", "overrides", None),
    ("IsModified", "flag", False),
    ("DockGroup", "text", None),
    ("AllowedDockOperations", "enum", 63),
    ("AllowedDropOperations", "enum", 63),
    ("ShowInSelector", "flag", True),
    ("SelectorTitle", "text", None),
]

DOCK = [
    ("VisibleDockables", "dlist", None),
    ("ActiveDockable", "dockable", None),
    ("DefaultDockable", "dockable", None),
    ("FocusedDockable", "dockable", None),
    ("IsActive", "flag", False),
    ("OpenedDockablesCount", "int", 0),
    ("CanCloseLastDockable", "flag", True),
    ("DockCapabilityPolicy", "policy", None),
    ("EnableGlobalDocking", "flag", True),
]

ROOT = [
    ("IsFocusableRoot", "flag", True),
    ("HiddenDockables", "dlist", None),
    ("LeftPinnedDockables", "dlist", None),
    ("RightPinnedDockables", "dlist", None),
    ("TopPinnedDockables", "dlist", None),
    ("BottomPinnedDockables", "dlist", None),
    ("PinnedDock", "tooldock", None),
    ("PinnedDockDisplayMode", "enum", 0),
    ("Window", "window", None),
    ("Windows", "wlist", None),
    ("FloatingWindowHostMode", "enum", 0),
    ("RootDockCapabilityPolicy", "policy", None),
    ("EnableAdaptiveGlobalDockTargets", "flag", False),
]

TOOL_DOCK = [
    ("Alignment", "enum", -1),
    ("IsExpanded", "flag", False),
    ("AutoHide", "flag", True),
    ("GripMode", "enum", 0),
]

PROPORTIONAL_DOCK = [("Orientation", "enum", 0)]

DOCUMENT_DOCK = [
    ("CanCreateDocument", "flag", False),
    ("EnableWindowDrag", "flag", False),
    ("LayoutMode", "enum", 0),
    ("TabsLayout", "enum", 0),
    ("CloseButtonShowMode", "enum", 0),
]

SPLITTER = [("CanResize", "flag", True), ("ResizePreview", "flag", False)]

PANEL = [
    ("MdiBounds", "rect", (0.0, 0.0, 0.0, 0.0)),
    ("MdiState", "enum", 0),
    ("MdiZIndex", "int", 0),
]

WINDOW = [
    ("Id", "text", "IDockWindow"),
    ("X", "num", 0.0),
    ("Y", "num", 0.0),
    ("Width", "num", 0.0),
    ("Height", "num", 0.0),
    ("WindowState", "enum", 0),
    ("Topmost", "flag", False),
    ("Title", "text", "IDockWindow"),
    ("OwnerMode", "enum", 0),
    ("ParentWindow", "window", None),
    ("IsModal", "flag", False),
    ("ShowInTaskbar", "oflag", None),
    ("Layout", "root", None),
]

LAYOUT_NS = "Vexlane.App.Docks.Layout."
PANELS_NS = "Vexlane.App.Docks.Panels."

CLASSES = {
    "DocksRootDock": (LAYOUT_NS, ROOT + DOCK + DOCKABLE),
    "DocksToolDock": (LAYOUT_NS, TOOL_DOCK + DOCK + DOCKABLE),
    "DocksProportionalDock": (LAYOUT_NS, PROPORTIONAL_DOCK + DOCK + DOCKABLE),
    "DocksDocumentDock": (LAYOUT_NS, DOCUMENT_DOCK + DOCK + DOCKABLE),
    "DocksSplitter": (LAYOUT_NS, SPLITTER + DOCKABLE),
    "DocksDockWindow": (LAYOUT_NS, WINDOW),
}
for panel in ["ChartPanel", "TasksPanel", "WorkersPanel", "ScannerPanel", "OrdersPanel",
              "EventsPanel", "LogPanel", "PropertiesPanel"]:
    CLASSES[panel] = (PANELS_NS, PANEL + DOCKABLE)

EXPECTED_COUNTS = {"DocksRootDock": 56, "DocksToolDock": 47, "DocksProportionalDock": 44,
                   "DocksDocumentDock": 48, "DocksSplitter": 36, "DocksDockWindow": 13,
                   "ChartPanel": 37, "TasksPanel": 37}
for cls, count in EXPECTED_COUNTS.items():
    assert len(CLASSES[cls][1]) == count, cls


class Obj:
    """An object of one of the stored classes, with its initial values."""

    def __init__(self, cls, **values):
        self.cls = cls
        self.values = {key: default for key, _, default in CLASSES[cls][1]}
        self.set(**values)

    def set(self, **values):
        for key, value in values.items():
            assert key in self.values, (self.cls, key)
            self.values[key] = value
        return self


class Lst:
    def __init__(self, items=()):
        self.items = list(items)


class Caps:
    """A capability policy or a dockable's overrides: six optional switches."""

    SWITCHES = ["CanClose", "CanPin", "CanFloat", "CanDrag", "CanDrop", "CanDockAsDocument"]

    def __init__(self, overrides, **switches):
        assert set(switches) <= set(self.SWITCHES)
        self.overrides = overrides
        self.switches = switches


# --- JSON text --------------------------------------------------------------------------

class JObj:
    def __init__(self, members):
        self.members = members


class JArr:
    def __init__(self, items):
        self.items = items


class JStr:
    def __init__(self, text):
        self.text = text


HTML = set('"&\'+<>`')
SHORT = {0x08: "\\b", 0x09: "\\t", 0x0A: "\\n", 0x0C: "\\f", 0x0D: "\\r"}


def quote(text):
    out = ['"']
    data = text.encode("utf-16-le")
    for i in range(0, len(data), 2):
        unit = data[i] | (data[i + 1] << 8)
        if unit in SHORT:
            out.append(SHORT[unit])
        elif unit == 0x5C:
            out.append("\\\\")
        elif unit < 0x20 or unit >= 0x7F or chr(unit) in HTML:
            out.append("\\u%04X" % unit)
        else:
            out.append(chr(unit))
    out.append('"')
    return "".join(out)


def number(value):
    if value == int(value) and abs(value) < 1e15:
        return str(int(value))
    text = repr(value)
    assert "e" not in text and "inf" not in text and "nan" not in text, text
    return text


def render(value, level):
    pad = "  "
    if isinstance(value, JObj):
        if not value.members:
            return "{}"
        lines = ["\r\n" + pad * (level + 1) + quote(k) + ": " + render(v, level + 1)
                 for k, v in value.members]
        return "{" + ",".join(lines) + "\r\n" + pad * level + "}"
    if isinstance(value, JArr):
        if not value.items:
            return "[]"
        lines = ["\r\n" + pad * (level + 1) + render(v, level + 1) for v in value.items]
        return "[" + ",".join(lines) + "\r\n" + pad * level + "]"
    if isinstance(value, JStr):
        return quote(value.text)
    if value is None:
        return "null"
    if value is True:
        return "true"
    if value is False:
        return "false"
    if isinstance(value, int):
        return str(value)
    return number(value)


# --- the layout walk --------------------------------------------------------------------

SKIP = object()


class LayoutWriter:
    def __init__(self):
        self.ids = {}
        self.count = 0

    def open(self, obj):
        """(reference object, None) when met before, else (None, new id)."""
        key = id(obj)
        if key in self.ids:
            return JObj([("$ref", JStr(self.ids[key]))]), None
        self.count += 1
        self.ids[key] = str(self.count)
        return None, self.ids[key]

    def node(self, obj):
        ref, new_id = self.open(obj)
        if ref:
            return ref
        ns, members = CLASSES[obj.cls]
        out = [("$id", JStr(new_id)), ("$type", JStr(ns + obj.cls))]
        for key, kind, _ in members:
            value = self.member(kind, obj.values[key])
            if value is not SKIP:
                out.append((key, value))
        return JObj(out)

    def double(self, value):
        if math.isnan(value):
            return JStr("NaN")
        if math.isinf(value):
            return JStr("Infinity" if value > 0 else "-Infinity")
        return float(value)

    def rect(self, value):
        return JObj([(k, self.double(float(v)))
                     for k, v in zip(["X", "Y", "Width", "Height"], value)])

    def caps(self, value):
        ref, new_id = self.open(value)
        if ref:
            return ref
        out = [("$id", JStr(new_id))]
        if value.overrides:
            out.append(("HasAnyOverride", bool(value.switches)))
        for name in Caps.SWITCHES:
            if name in value.switches:
                out.append((name, value.switches[name]))
        return JObj(out)

    def list(self, value):
        ref, new_id = self.open(value)
        if ref:
            return ref
        return JObj([("$id", JStr(new_id)),
                     ("$values", JArr([self.node(item) for item in value.items]))])

    def member(self, kind, value):
        if kind == "tooldock":
            return SKIP  # the root's pinned dock is never saved
        if value is None and kind not in ("flag", "int", "enum", "num", "rect"):
            return SKIP
        if kind in ("flag", "oflag"):
            return bool(value)
        if kind in ("int", "enum", "oenum"):
            return int(value)
        if kind == "num":
            return self.double(float(value))
        if kind == "text":
            return JStr(value)
        if kind in ("rect", "orect"):
            return self.rect(value)
        if kind in ("policy", "overrides"):
            return self.caps(value)
        if kind in ("dockable", "root", "window"):
            return self.node(value)
        if kind in ("dlist", "wlist"):
            return self.list(value)
        raise ValueError(kind)


def layout_text(root):
    return render(LayoutWriter().node(root), 0)


# --- the default layout -----------------------------------------------------------------

PANEL_CLASSES = {"Tasks": "TasksPanel", "Workers": "WorkersPanel", "Scanner": "ScannerPanel",
                 "Orders": "OrdersPanel", "Events": "EventsPanel", "Log": "LogPanel",
                 "Properties": "PropertiesPanel"}


def create_panel(name):
    cls = PANEL_CLASSES.get(name)
    if cls is None:
        cls, name = "ChartPanel", "Chart"
    return Obj(cls, Id=name, Title=name)


def tools(dock_id, proportion, panels):
    return Obj("DocksToolDock", Id=dock_id, Proportion=proportion, Alignment=0,
               VisibleDockables=Lst(panels), ActiveDockable=panels[0])


def column(dock_id, proportion, docks):
    children = []
    for dock in docks:
        if children:
            children.append(Obj("DocksSplitter"))
        children.append(dock)
    return Obj("DocksProportionalDock", Id=dock_id, Orientation=1, Proportion=proportion,
               VisibleDockables=Lst(children))


def default_layout():
    p = {name: create_panel(name) for name in
         ["Tasks", "Workers", "Scanner", "Orders", "Events", "Log", "Properties", "Chart"]}
    left = column("Left", 0.24, [tools("TasksDock", 0.45, [p["Tasks"]]),
                                 tools("WorkersDock", 0.55, [p["Workers"]])])
    documents = Obj("DocksDocumentDock", Id="Documents", IsCollapsable=False, Proportion=0.62,
                    VisibleDockables=Lst([p["Chart"]]), ActiveDockable=p["Chart"])
    bottom = tools("BottomDock", 0.38, [p["Events"], p["Orders"], p["Log"], p["Scanner"]])
    bottom.set(Alignment=1)
    centre = Obj("DocksProportionalDock", Id="Centre", Orientation=1, Proportion=0.56,
                 VisibleDockables=Lst([documents, Obj("DocksSplitter"), bottom]))
    properties = tools("PropertiesDock", 0.2, [p["Properties"]]).set(Alignment=2)
    main = Obj("DocksProportionalDock", Id="Main", Orientation=0,
               VisibleDockables=Lst([left, Obj("DocksSplitter"), centre, Obj("DocksSplitter"),
                                     properties]))
    return Obj("DocksRootDock", LeftPinnedDockables=Lst(), RightPinnedDockables=Lst(),
               TopPinnedDockables=Lst(), BottomPinnedDockables=Lst(), Id="Root",
               VisibleDockables=Lst([main]), ActiveDockable=main, DefaultDockable=main)


# --- a layout that uses every kind of member --------------------------------------------
# The program's test builds the same graph member by member; keep the two in step.

def rich_layout():
    policy = Caps(False, CanClose=False, CanFloat=True)
    no_overrides = Caps(True)
    overrides = Caps(True, CanPin=False, CanDrop=True)

    root = Obj("DocksRootDock")
    main = Obj("DocksProportionalDock")
    tool_dock = Obj("DocksToolDock")
    splitter = Obj("DocksSplitter")
    documents = Obj("DocksDocumentDock")
    chart = Obj("ChartPanel")
    tasks = Obj("TasksPanel")
    workers = Obj("WorkersPanel")
    log = Obj("LogPanel")
    scanner = Obj("ScannerPanel")
    window1 = Obj("DocksDockWindow")
    window2 = Obj("DocksDockWindow")
    float_root1 = Obj("DocksRootDock")
    float_tools = Obj("DocksToolDock")
    orders = Obj("OrdersPanel")
    float_root2 = Obj("DocksRootDock")
    events = Obj("EventsPanel")
    properties = Obj("PropertiesPanel")
    hidden = Lst([log])

    root.set(IsFocusableRoot=False, HiddenDockables=hidden, LeftPinnedDockables=Lst(),
             TopPinnedDockables=Lst(), BottomPinnedDockables=Lst([scanner]),
             PinnedDockDisplayMode=1, Windows=Lst([window1, window2]),
             FloatingWindowHostMode=2, RootDockCapabilityPolicy=policy,
             EnableAdaptiveGlobalDockTargets=True, VisibleDockables=Lst([main]),
             ActiveDockable=main, DefaultDockable=main, FocusedDockable=chart, IsActive=True,
             OpenedDockablesCount=3, CanCloseLastDockable=False, DockCapabilityPolicy=policy,
             EnableGlobalDocking=False, Id="Root", Title="Workspace", DockingState=9,
             AllowedDockOperations=9)
    log.set(Id="Log", Title="Log", Owner=tool_dock, DockingState=16, MdiState=1)
    scanner.set(Id="Scanner", Title="Scanner", Owner=tool_dock, DockingState=2,
                PinnedBounds=(10.0, 20.5, 250.0, 300.0))
    tool_dock.set(Alignment=2, IsExpanded=True, AutoHide=False, GripMode=1,
                  VisibleDockables=Lst([tasks, workers]), ActiveDockable=workers, Id="Tools",
                  Owner=main)
    tasks.set(MdiBounds=(1.5, -2.0, 300.0, 200.25), MdiZIndex=-3, Id="Tasks", Title="Tasks",
              Owner=tool_dock, Proportion=1 / 3, Column=2147483647, Row=-2147483648,
              MinWidth=0.0, MaxWidth=INF, MinHeight=-INF, DockCapabilityOverrides=no_overrides)
    workers.set(Id="Workers", Title="W\u00f6rkers \"quoted\" <&> \U0001F4C8\t\\", Owner=tool_dock,
                Dock=3, KeepPinnedDockableVisible=True, PinnedDockDisplayModeOverride=1,
                DockCapabilityOverrides=overrides, IsModified=True, DockGroup="left",
                AllowedDropOperations=0, ShowInSelector=False, SelectorTitle="Workers list")
    main.set(Orientation=0, VisibleDockables=Lst([tool_dock, splitter, documents]), Id="Main",
             Owner=root, CollapsedProportion=0.1 + 0.2)
    splitter.set(CanResize=False, ResizePreview=True, Owner=main)
    documents.set(CanCreateDocument=True, EnableWindowDrag=True, LayoutMode=1, TabsLayout=2,
                  CloseButtonShowMode=1, VisibleDockables=Lst([chart]), ActiveDockable=chart,
                  DockCapabilityPolicy=policy, Id="Documents", Owner=main, IsCollapsable=False,
                  Proportion=0.62)
    chart.set(MdiBounds=(0.0, 0.0, 640.5, 480.0), MdiState=2, MdiZIndex=4, Id="Chart",
              Title="Chart", Owner=documents)
    window1.set(Id="Float1", X=100.5, Y=200.0, Width=640.0, Height=480.0, WindowState=2,
                Topmost=True, Title="Fen\u00eatre", OwnerMode=3, ShowInTaskbar=True,
                Layout=float_root1)
    float_root1.set(HiddenDockables=hidden, Window=window1, VisibleDockables=Lst([float_tools]),
                    ActiveDockable=float_tools, Id="FloatRoot1")
    float_tools.set(VisibleDockables=Lst([orders]), ActiveDockable=orders, Id="FloatTools",
                    Owner=float_root1)
    orders.set(Id="Orders", Title="Orders", Owner=float_tools, DockingState=8, MdiState=7)
    window2.set(Id="Float2", X=-50.0, Y=-0.25, Width=320.0, Height=240.0, OwnerMode=2,
                ParentWindow=window1, ShowInTaskbar=False, Layout=float_root2)
    float_root2.set(LeftPinnedDockables=Lst([events, properties]), Window=window2,
                    Windows=Lst(), RootDockCapabilityPolicy=policy, Id="FloatRoot2")
    events.set(Id="Events", Title="Events")
    properties.set(Id="Properties", Title="Properties", PinnedBounds=(5.0, 6.0, 200.0, 100.0))
    return root


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, root in [("default-layout.json", default_layout()),
                       ("rich-layout.json", rich_layout())]:
        with open(os.path.join(here, name), "wb") as f:
            f.write(layout_text(root).encode("utf-8"))


if __name__ == "__main__":
    main()

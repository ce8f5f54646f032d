pragma ComponentBehavior: Bound

import QtQuick

// A row of a table: 20 high, without a frame; its GridCells draw the grid lines.
Row {
    height: 20
}

import QtQuick
import Qt5Compat.GraphicalEffects

// The blur of a hidden text box where the scene graph draws shaders. A file of its own, made
// by the box only when it first blurs there, so the effects module is not loaded by every
// window that shows a text box.
GaussianBlur {
    // The layer hands its texture in as `source`, whose item is the text box.
    radius: source && source.sourceItem ? source.sourceItem._blur : 0
    samples: 17
}

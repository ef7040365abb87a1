#pragma once

#include <QFont>

namespace pidterm {

/// The windows' font at `pixelHeight` (a character height in pixels, as the layouts were drawn
/// at 96 dpi), bold or regular.
QFont PanelFont(int pixelHeight, bool bold);

}  // namespace pidterm

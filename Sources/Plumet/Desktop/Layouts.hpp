#pragma once

class QLayout;

namespace plumet::Desktop {

// Takes every item out of a layout; their widgets are hidden at once and
// deleted once the event that led here is over (one of them may be the
// button whose click rebuilds the layout).
void emptyLayout(QLayout *layout);

} // namespace plumet::Desktop

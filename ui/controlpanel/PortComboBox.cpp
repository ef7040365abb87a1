/*
 * Hooks Qt's popup call to run the owner's handler first.
 */
#include "PortComboBox.h"

namespace pidterm {

void PortComboBox::showPopup() {
    // Calling an empty std::function would throw.
    if (m_dropDown) m_dropDown();
    QComboBox::showPopup();
}

}  // namespace pidterm

#pragma once

#include <QComboBox>
#include <functional>

namespace pidterm {

/// The port box: a drop-down list that tells its owner just before the list drops down, however
/// the operator opens it (a click, F4, Alt+Down), so the names can be read again first.
class PortComboBox final : public QComboBox {
    Q_OBJECT

public:
    using QComboBox::QComboBox;

    /// What runs before each drop-down; it may replace the items.
    void SetDropDownHandler(std::function<void()> handler) { m_dropDown = std::move(handler); }

    void showPopup() override;

private:
    std::function<void()> m_dropDown;
};

}  // namespace pidterm

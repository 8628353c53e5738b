// A number changed with its arrows only, in steps of 100; typing into it is switched off.
// Setting the value by program reports a change only when the value differs.
#pragma once

#include <QSpinBox>

namespace zentrik::panel::widgets {

class SpinEdit final : public QSpinBox {
    Q_OBJECT
public:
    static constexpr int kStep = 100;

    explicit SpinEdit(QWidget* parent = nullptr);

signals:
    void changed(int value);
};

} // namespace zentrik::panel::widgets

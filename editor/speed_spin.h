// The speed spin whose text is the speed/tempo string ("3 / 244").
#pragma once

#include <QLineEdit>
#include <QSpinBox>

#include <functional>

namespace zk {

// Shows each value through format and reads typed text back by the number before the slash, so
// validate has to let any text through.
class SpeedSpinBox final : public QSpinBox {
public:
    explicit SpeedSpinBox(QWidget* parent)
        : QSpinBox(parent)
    {
    }
    std::function<QString(int)> format;
    void refreshText() { lineEdit()->setText(textFromValue(value())); }

protected:
    QString textFromValue(int v) const override { return format ? format(v) : QString::number(v); }
    // "3 / 244" gives 3; without a number before the slash the present value stays.
    int valueFromText(const QString& text) const override
    {
        bool ok = false;
        const int v = text.section('/', 0, 0).trimmed().toInt(&ok);
        return ok ? v : value();
    }
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
};

} // namespace zk

/*
 * A spin box that accepts any typed text and reads it only when editing ends. The text becomes a
 * number, clamped to the range, or the minimum when it does not read as a number.
 */
#include "ui/lenientspinbox.h"

#include "base/intconv.h"
#include "ui/qtstrings.h"

#include <QLineEdit>

#include <algorithm>

namespace kestrune {

LenientSpinBox::LenientSpinBox(QWidget* parent)
    : QSpinBox(parent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // Editing settles the typed text into a value here, because validate lets anything stand until
    // then.
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] { setValue(readValue()); });
}

int LenientSpinBox::readValue() const
{
    return valueFromText(lineEdit()->text());
}

int LenientSpinBox::valueFromText(const QString& text) const
{
    const auto value = tryStrToInt(toCp936Bytes(text));
    if (!value)
        return minimum();
    // With a range of 0 to 99, a read value of 250 becomes 99, and -5 becomes 0.
    return std::clamp(*value, minimum(), maximum());
}

QString LenientSpinBox::textFromValue(int value) const
{
    return QString::number(value);
}

// Because every input is acceptable, Qt's own correction does not step in while typing.
QValidator::State LenientSpinBox::validate(QString&, int&) const
{
    // Whatever is typed stands until it is read; valueFromText() judges it.
    return QValidator::Acceptable;
}

void LenientSpinBox::fixup(QString& input) const
{
    // This rewrites the text to the number the box will take, for example the minimum in place of
    // text that cannot be read.
    input = textFromValue(valueFromText(input));
}

} // namespace kestrune

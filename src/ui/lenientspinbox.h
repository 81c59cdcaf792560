#pragma once

#include <QSpinBox>

namespace kestrune {

// A spin box whose reading never depends on whether the user has left it: the text in the box
// is read as a whole number and brought into range, and a text that is no number reads as the
// minimum. Any text may be typed, also a number outside the range. The box shows plain digits
// whatever the locale, as it reads only those.
class LenientSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit LenientSpinBox(QWidget* parent = nullptr);

    // The value of the text now in the box, within minimum()..maximum().
    int readValue() const;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
    QString textFromValue(int value) const override;
    void fixup(QString& input) const override;
};

} // namespace kestrune

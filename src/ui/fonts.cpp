/*
 * Picks a Song-style Chinese face once, on the first call, and builds fonts of the wanted pixel
 * size on top of the application font. The first choices are the Song names themselves, then known
 * Chinese faces, then the first family that supports Simplified Chinese. If none exists the family
 * is empty, and the application font's family is kept.
 */
#include "ui/fonts.h"

#include <QApplication>
#include <QFontDatabase>

namespace kestrune {
namespace {

QString songFamily()
{
    const QStringList installed = QFontDatabase::families();
    for (const QString& name : {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun")}) {
        if (installed.contains(name, Qt::CaseInsensitive))
            return name;
    }
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    for (const QString& name :
        {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
            QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("AR PL UMing CN")}) {
        if (chinese.contains(name, Qt::CaseInsensitive))
            return name;
    }
    // value(0) gives an empty string when no Simplified Chinese face is installed.
    return chinese.value(0);
}

} // namespace

QFont songFont(int pixelSize, bool bold)
{
    // The search runs once, so fonts installed later are not seen. The first call must come after
    // the application's font database exists.
    static const QString family = songFamily();
    QFont font = QApplication::font();
    if (!family.isEmpty())
        font.setFamilies({family});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(false);
    return font;
}

} // namespace kestrune

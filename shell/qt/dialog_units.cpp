#include "shell/qt/dialog_units.h"

#include <QFontMetrics>

namespace {

// The average width is measured over both alphabets and rounded, as the templates' own
// platform measures it.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

int Scale(int units, int base, int divisor)
{
    return (units * base + divisor / 2) / divisor;
}

}   // namespace

CDialogUnits::CDialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    m_baseX = (metrics.horizontalAdvance(QLatin1String(kAlphabet)) / 26 + 1) / 2;
    m_baseY = metrics.height();
}

int CDialogUnits::X(int units) const
{
    return Scale(units, m_baseX, 4);
}

int CDialogUnits::Y(int units) const
{
    return Scale(units, m_baseY, 8);
}

QSize CDialogUnits::Size(int width, int height) const
{
    return {X(width), Y(height)};
}

QRect CDialogUnits::Rect(int x, int y, int width, int height) const
{
    // Edges are scaled, not lengths, so that neighbouring controls meet where they should.
    const int left = X(x);
    const int top = Y(y);
    return {left, top, X(x + width) - left, Y(y + height) - top};
}

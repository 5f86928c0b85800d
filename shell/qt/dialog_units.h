#pragma once
// Dialog units to pixels, by the rule the templates were laid out with: a horizontal unit is a
// quarter of the font's average character width, a vertical unit an eighth of its height.

#include <QFont>
#include <QRect>
#include <QSize>

class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);

    int BaseX() const { return m_baseX; }   // average character width, pixels
    int BaseY() const { return m_baseY; }   // character height, pixels
    int X(int units) const;
    int Y(int units) const;
    QSize Size(int width, int height) const;
    QRect Rect(int x, int y, int width, int height) const;

private:
    int m_baseX;
    int m_baseY;
};

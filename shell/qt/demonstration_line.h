#pragma once
// The demonstration image's warning as a line of a window: bold, wrapped, aligned as asked.

#include <QLabel>

// A line in `parent` with the warning, shown; in a build that carries a release, an empty line
// that stays hidden.
QLabel* NewDemonstrationLine(QWidget* parent, Qt::Alignment alignment);

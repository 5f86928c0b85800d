#pragma once
// The demonstration image's warning as a banner in a window: bold, wrapped, aligned as asked.

#include <QLabel>

// A label in `parent` with the warning, shown; in a build that carries a release, an empty
// label that stays hidden.
QLabel* NewDemonstrationBanner(QWidget* parent, Qt::Alignment alignment);

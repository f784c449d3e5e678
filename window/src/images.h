#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace vt480 {

// A 16 x 16 status disc of the given colour on a transparent ground.
QPixmap StatusDisc(const QColor &colour);

// The program's icon: a thermometer on a blue tile, drawn at the usual icon sizes.
QIcon ProgramIcon();

// The same picture at one size, for the icon files installed beside the program.
QPixmap ProgramIconPixmap(int size);

} // namespace vt480

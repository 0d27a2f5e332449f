#pragma once
// The program's own icon, built into the program, and the file it is also
// installed as beside the program (for desktop entries, which need a file).
//
//   app.setWindowIcon(ProgramIcon());

#include <QIcon>
#include <QString>

QIcon ProgramIcon();

// The icon file's name in the program's folder.
inline const QString kProgramIconFile = QStringLiteral("velmora.png");

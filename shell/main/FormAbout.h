#pragma once
// The About box: program name, picture, version and maker. Shown modally
// through the form factory and freed when closed.

#include <QDialog>

class QLabel;

class TFmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFmAbout(QWidget* parent = nullptr);
    // "Version 6  (" + file version + ")".
    static QString VersionText(const QString& fileVersion);
    // The edition the box speaks of: its name and version line. Without it
    // the box names "Velmora" and VersionText of the program's file version
    // (TStationSettings::GetProgramVersion).
    void SetEdition(const QString& Name, const QString& Version);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* LbProgram;
    QLabel* LbVersion;
    QString Version;
};

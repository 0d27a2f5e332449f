#pragma once
// The About box: program name, picture, version and maker. Shown modally
// through the form factory and freed when closed.

#include <QDialog>

class QLabel;

class TFmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFmAbout(QWidget* parent = nullptr);
    // "Version 6  (" + file version + ")"; the file version is the application's.
    static QString VersionText(const QString& fileVersion);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* LbVersion;
};

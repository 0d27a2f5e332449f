#pragma once
// The layout-name dialog: the stored layout names, and an edit box for the
// chosen or a new name. The form factory's ChooseLayoutName runs it.
//
//   QString name;
//   dialog.Execute(profiles.GetLayoutProfileNames(), false, name);   // name set on Apply

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

class TFmLayoutProfile : public QDialog {
    Q_OBJECT
public:
    explicit TFmLayoutProfile(QWidget* parent = nullptr);

    // Shows the dialog modally; on Apply Name := Edit1's text, otherwise Name is unchanged.
    void Execute(const QStringList& Names, bool ReadOnly, QString& Name);

    QListWidget* ListBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BnApply = nullptr;
    QPushButton* BnCancel = nullptr;
};

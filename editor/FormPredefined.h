#pragma once
// The windows that keep the predefined data the editor builds contacts from:
// the predefined sections window (a named section as an ordered list of
// field names), the predefined fields window (every predefined field with its
// type and action) and the dialog of one predefined field.
//
//   factory.RegisterForm<TFmPredefined>();  factory.ShowPredefinedSections();
//   TFmPredefinedField dialog;  if (dialog.Execute(name, type, action, autoComplete, multiLine)) ...

#include <QDialog>
#include <QWidget>

class IEditorForms;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QToolButton;
class TFrmSection;

class IDataModule;

class TFmPredefined : public QWidget {
    Q_OBJECT
public:
    explicit TFmPredefined(QWidget* parent = nullptr);
    // The book whose predefined sections the window edits (given before it is shown).
    void SetDataModule(IDataModule* Data_);

    // Fills the list of stored sections (also done when the window is shown).
    void FillSectionList();
    // Shows the stored section Name in the frame, every row as stored.
    void LoadSection(const QString& Name);
    // The five commands of the tool bar.
    void AddFieldClick();
    void DeleteFieldClick();
    void AddCurrentClick();
    void SaveCurrentClick();
    void DeleteSectionClick();

    TFrmSection* Frame = nullptr;
    QComboBox* LkSections = nullptr;
    QToolButton* TntToolButton1 = nullptr;
    QToolButton* TntToolButton2 = nullptr;
    QToolButton* TntToolButton3 = nullptr;
    QToolButton* TntToolButton4 = nullptr;
    QToolButton* TntToolButton5 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Writes the frame's rows: Replace drops the stored section OldName first.
    void StoreFrame(bool Replace);

    IDataModule* Data = nullptr;
};

class TFmPredefinedFields : public QWidget {
    Q_OBJECT
public:
    explicit TFmPredefinedFields(QWidget* parent = nullptr);

    void SetFormFactory(IEditorForms* Factory) { FormFactory = Factory; }
    void SetDataModule(IDataModule* Data_) { Data = Data_; }
    // Reads the predefined fields into the grid again.
    void RefreshGrid();
    // The row of FieldName in the grid, -1 when it is not listed.
    int RowOf(const QString& FieldName) const;
    void AddClick();
    void EditClick();
    void DeleteClick();

    QTableView* GridList = nullptr;
    QStandardItemModel* Model = nullptr;
    QPushButton* BnAdd = nullptr;
    QPushButton* BnEdit = nullptr;
    QPushButton* BnDelete = nullptr;
    QPushButton* BnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    IEditorForms* FormFactory = nullptr;
    IDataModule* Data = nullptr;
};

class TFmPredefinedField : public QDialog {
    Q_OBJECT
public:
    explicit TFmPredefinedField(QWidget* parent = nullptr);

    // Shows the five values; on OK takes them back and answers true.
    bool Execute(QString& FieldName, QString& FieldType, QString& FieldAction, bool& AutoComplete, bool& MultiLine);
    // Hides the check boxes of the flags the book's layout does not keep.
    void SetDataModule(IDataModule* Data);

    QLineEdit* EdName = nullptr;
    QComboBox* EdType = nullptr;
    QComboBox* EdAction = nullptr;
    QCheckBox* ChkAutoComplete = nullptr;
    QCheckBox* chkMultiLine = nullptr;
    QPushButton* BnOK = nullptr;
    QPushButton* BnCancel = nullptr;
};

#pragma once
// "Import CSV": step 1 loads a CSV import template, step 2 a CSV file into a
// table of 72 numbered columns (a model over the rows, with a column chooser
// in the header's menu), step 3 imports the rows as persons; the last import
// can be taken back (exactly the contacts it added).
//
//   auto* csv = new TFmCSV;  csv->SetFormFactory(factory);  csv->LoadTemplate(path);
//   csv->LoadCsvFile(file);  csv->ImportRows();  csv->UndoLastImport();

#include "ComImportCSV.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <memory>

class IFormFactory;
class QLabel;
class QPushButton;
class QTableView;
class TGDm;

// The rows of a CSV file as a table of kCsvImportColumns columns named 1 to
// 72; cells are decoded from the code page (UTF-8 after a byte order mark).
class TCsvTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TCsvTableModel(QObject* parent = nullptr);
    ~TCsvTableModel() override;

    void SetTable(TCsvTable Table, quint32 CodePage);
    void Clear();
    const TCsvTable& Table() const { return Table_; }
    bool IsOpen() const { return Open_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TCsvTable Table_;
    bool Open_ = false;
    std::unique_ptr<TCodePageDecoder> Decoder_;
};

class TFmCSV : public QWidget {
    Q_OBJECT
public:
    explicit TFmCSV(QWidget* parent = nullptr);
    ~TFmCSV() override;

    void SetFormFactory(IFormFactory* Factory) { FormFactory_ = Factory; }
    void SetCreateCategories(bool Value) { CreateCategories_ = Value; }
    // The data module the import writes to (GDm unless set).
    void SetDataModule(TGDm* DataModule) { DataModule_ = DataModule; }

    // The caption and the template, step 1 closed; then shows the window.
    void ShowTemplate(const QString& Caption, const QString& TemplateFile);
    // The same, and rows without a full name are named by column 5.
    void ShowWithTemplate(const QString& Caption, const QString& TemplateFile);
    // The template of the steps after it; false (and shown) when the file is
    // no CSV import template.
    bool LoadTemplate(const QString& FileName);
    // The rows of the file into the table; false (and shown) when no template
    // is loaded or the file cannot be read; the table is then empty.
    bool LoadCsvFile(const QString& FileName);
    // Converts the rows, shows the problems, writes the contacts and lets the
    // user give them categories.
    void ImportRows();
    // Deletes the contacts the last import added; the ids that could not be
    // deleted are named in a warning.
    void UndoLastImport();

    void Button1Click();
    void BnLoadClick();
    void BnImportClick();
    void BnUndoClick();

    bool NameFallback() const { return NameFallback_; }
    const QList<qint64>& LastAddedIds() const { return LastAddedIds_; }
    TCsvTableModel* Model() const { return Model_; }
    // Hides or shows a column of the table; the last visible one stays.
    bool SetColumnVisible(int Column, bool Visible);

    QPushButton* Button1 = nullptr;
    QLabel* LbPath = nullptr;
    QPushButton* BnLoad = nullptr;
    QTableView* JvDBGrid1 = nullptr;
    QPushButton* BnImport = nullptr;
    QPushButton* BnUndo = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowColumnChooser(const QPoint& Pos);
    TGDm* Dm() const;

    IFormFactory* FormFactory_ = nullptr;
    TGDm* DataModule_ = nullptr;
    bool CreateCategories_ = false;
    bool NameFallback_ = false;
    bool FirstShow_ = true;
    std::shared_ptr<TXmlDocument> Template_;
    TCsvTableModel* Model_ = nullptr;
    QList<qint64> LastAddedIds_;
};

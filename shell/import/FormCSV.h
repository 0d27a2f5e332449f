#pragma once
// "Import CSV": step 1 loads a CSV import template, step 2 a CSV file into a
// table of 72 numbered columns, or as many as the widest row has (a model
// over the rows, with a column chooser in the header's menu), step 3 imports
// the rows as persons; the last import can be taken back (exactly the
// contacts it added). A file that is UTF-8 text is read as UTF-8, any other
// in the code page of the preferences (its rows that are UTF-8 still as
// UTF-8); the box beside the Load button shows which and lets the user read
// the file, every row of it, in another. The delimiter (comma, semicolon,
// tab) is found from the file and can be chosen beside it, and so can
// whether the first row holds column titles; columns are found by their
// titles where the template knows them, the window says which are and which
// are not, and the import does as it said: a column the template does not
// read is kept in section "More" under its title (the grid's header names
// where each column goes).
//
//   auto* csv = new TFmCSV;  csv->SetFormFactory(factory);  csv->LoadTemplate(path);
//   csv->LoadCsvFile(file);  csv->ImportRows();  csv->UndoLastImport();
//
// What an edition's window makes of a loaded file is said once, in the
// TCsvImportEdition it is given (SetEdition): the current edition's unless set.

#include "csv/ComImportCSV.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <functional>
#include <memory>

class IFormFactory;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class IContactSink;
class QTableView;

// What differs between the editions' CSV import windows: the column
// definition of the grid for the loaded template and file (the text of
// BuildFieldDef, "1,2:$256,..."): one entry a column, named by its number,
// a width after ":$" where it has one. The widths describe the columns; no
// cell is cut to them.
struct TCsvImportEdition {
    std::function<QByteArray(const TXmlDocument& Template, const TCsvTable& Table, bool NameFallback)> FieldDef;
};
// The current edition's: BuildCsvFieldDef over 72 columns, or the widest row's.
const TCsvImportEdition& CurrentCsvImportEdition();
// The columns a column definition names ("1,2,3:$1024" has 3).
int CsvFieldDefColumns(const QByteArray& FieldDef);

// The rows of a CSV file as a table of columns named 1 to 72 (or as many as
// the column definition names); rows are decoded by TCsvCellDecoder of the
// code page given (kUtf8CodePage: UTF-8), the rows that are UTF-8 as UTF-8.
class TCsvTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TCsvTableModel(QObject* parent = nullptr);
    ~TCsvTableModel() override;

    // Columns: how many the grid shows (the column definition's); 0: 72 or
    // the widest row's. The rows that are UTF-8 are read as UTF-8.
    void SetTable(TCsvTable Table, quint32 CodePage, int Columns = 0);
    // Decodes the cells anew from the code page the user chose, every row.
    void SetCodePage(quint32 CodePage);
    quint32 CodePage() const { return Decoder_ ? Decoder_->Encoding() : kUtf8CodePage; }
    // Whether the rows that are UTF-8 are read as UTF-8 (no page chosen by the user).
    bool ReadsUtf8Rows() const { return !Decoder_ || Decoder_->Utf8Rows(); }
    void Clear();
    const TCsvTable& Table() const { return Table_; }
    bool IsOpen() const { return Open_; }
    // The titles of the columns and what the import makes of each, which
    // the header shows (empty roles: kept in section "More").
    void SetColumnRoles(QStringList Titles, QStringList Roles);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TCsvTable Table_;
    int Columns_ = 0;
    bool Open_ = false;
    std::unique_ptr<TCsvCellDecoder> Decoder_;
    QStringList Titles_, Roles_;
};

class TFmCSV : public QWidget {
    Q_OBJECT
public:
    explicit TFmCSV(QWidget* parent = nullptr);
    ~TFmCSV() override;

    void SetFormFactory(IFormFactory* Factory) { FormFactory_ = Factory; }
    void SetCreateCategories(bool Value) { CreateCategories_ = Value; }
    // The book's contact sink the import writes to, handed over by the
    // creator; unset, the window imports nothing.
    void SetContactSink(IContactSink* Sink) { Sink_ = Sink; }
    // The edition's differences, given by the window's creator.
    void SetEdition(TCsvImportEdition Edition) { Edition_ = std::move(Edition); }

    // The caption and the template, step 1 closed; then shows the window.
    void ShowTemplate(const QString& Caption, const QString& TemplateFile);
    // The same, and rows without a full name are named by column 5.
    void ShowWithTemplate(const QString& Caption, const QString& TemplateFile);
    // The template of the steps after it; false (and shown) when the file is
    // no CSV import template.
    bool LoadTemplate(const QString& FileName);
    // The rows of the file into the table, split at the delimiter found in
    // it (DetectCsvDelimiter, the template's when it names one and the file
    // is written so), the first row taken as titles or as a contact as
    // CsvFirstRowHoldsTitles finds; false (and shown) when no template is
    // loaded or the file cannot be read; the table is then empty. When the
    // template knows its column titles and the file's title row differs
    // (CheckColumnTitles), says how, and offers the shipped template that
    // fits the file; says too when the first row is taken otherwise than
    // the template expects.
    bool LoadCsvFile(const QString& FileName);
    // Compares the title row of the loaded file with the template's column
    // titles; when they differ, says which columns are found and which are
    // not, and what becomes of them, and, while step 1 is open, offers the
    // first template that fits the file (FittingTemplate) (Yes loads it and
    // reads the file again). True when nothing differs.
    bool CheckColumnTitles();
    // The template (other than the one loaded) whose column titles fit the
    // loaded file: from the working directory's templates folder, else from
    // the shipped templates beside the program (Dataset/templates) that the
    // folder lacks; empty when none does.
    QString FittingTemplate() const;
    // The comparison made when the file was loaded.
    const TCsvTitleFit& TitleFit() const { return TitleFit_; }
    const QString& TemplateFile() const { return TemplateFile_; }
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
    // The column definition of the file loaded last (empty before one is).
    const QByteArray& FieldDef() const { return FieldDef_; }
    const QList<qint64>& LastAddedIds() const { return LastAddedIds_; }
    TCsvTableModel* Model() const { return Model_; }
    // Hides or shows a column of the table; the last visible one stays.
    bool SetColumnVisible(int Column, bool Visible);
    // The code page the cells are read in (kUtf8CodePage: UTF-8), as the box shows it.
    quint32 Encoding() const;
    void SetEncoding(quint32 CodePage);
    // The delimiter the file is read with, as the box shows it; choosing
    // another reads the file again.
    char Delimiter() const;
    void ChooseDelimiter(char Delimiter);
    // Whether the first row holds column titles, as the box shows it;
    // choosing reads the titles (or not) and compares them again.
    bool FirstRowHoldsTitles() const;
    void ChooseFirstRowHoldsTitles(bool Titles);

    QPushButton* Button1 = nullptr;
    QLabel* LbPath = nullptr;
    QPushButton* BnLoad = nullptr;
    QLabel* LbEncoding = nullptr;
    QComboBox* CbEncoding = nullptr;
    QLabel* LbDelimiter = nullptr;
    QComboBox* CbDelimiter = nullptr;
    QCheckBox* ChkTitles = nullptr;
    QTableView* JvDBGrid1 = nullptr;
    QPushButton* BnImport = nullptr;
    QPushButton* BnUndo = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowColumnChooser(const QPoint& Pos);
    void EncodingChosen(int Index);
    // Splits the loaded bytes at the delimiter of the box into the table;
    // DetectTitles sets the titles box from the file.
    bool ReadTable(bool DetectTitles);
    // The rows of titles before the data, as the titles box says.
    int TitleRows() const;
    void SetDelimiter(char Delimiter);

    IFormFactory* FormFactory_ = nullptr;
    IContactSink* Sink_ = nullptr;
    TCsvImportEdition Edition_ = CurrentCsvImportEdition();
    QByteArray FieldDef_;
    bool CreateCategories_ = false;
    bool NameFallback_ = false;
    bool FirstShow_ = true;
    std::shared_ptr<TXmlDocument> Template_;
    QString TemplateFile_;
    QString CsvFile_;
    QByteArray CsvBytes_;
    TCsvTitleFit TitleFit_;
    TCsvTableModel* Model_ = nullptr;
    QList<qint64> LastAddedIds_;
};

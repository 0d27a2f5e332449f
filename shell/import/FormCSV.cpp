/*
 * Runs a CSV import from template to stored contacts and back again. The window keeps the file's
 * raw bytes; ReadTable splits them at the delimiter in the box and moves the rows into the grid's
 * model, which decodes a cell when the view asks for it. CheckColumnTitles then compares the title
 * row with the template and may load a better fitting template and the file again. ImportRows
 * gives the same rows and the settings of the boxes to a converter, whose result goes to the
 * contact sink, and keeps the added ids for UndoLastImport. A template has to be loaded before a
 * file, and both before an import. The boxes for encoding, delimiter and titles are themselves the
 * store of these settings, so code that needs one asks the box.
 */
#include "import/FormCSV.h"
#include "import/FormImportFacade.h"

#include "forms/BusyCursor.h"
#include "forms/IntfFormFactory.h"
#include "base/MessageText.h"
#include "base/Messages.h"
#include "data/IntfContactSink.h"
#include "settings/GlobalVar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char kInvalidTemplate[] = "This XML file is invalid as an import template.";

void ShowError(const QString& Text) { ShowMessageDlg(BoundedMessage(Text), TMsgDlgType::mtError, mbOK); }

// The code page that a file which is no UTF-8 is read in.
quint32 CodePageOfSettings() { return LegacyCodePage(StationSettings ? StationSettings->AnsiCodePage : 0); }

// The encodings the box offers: UTF-8, then the Windows code pages (the
// preferences' own among them, added when it is another).
QList<std::pair<quint32, QString>> EncodingChoices() {
    QList<std::pair<quint32, QString>> choices{
        {kUtf8CodePage, QStringLiteral("UTF-8")},
        {1250, QStringLiteral("Windows-1250 (Central European)")},
        {1251, QStringLiteral("Windows-1251 (Cyrillic)")},
        {1252, QStringLiteral("Windows-1252 (Western)")},
        {1253, QStringLiteral("Windows-1253 (Greek)")},
        {1254, QStringLiteral("Windows-1254 (Turkish)")},
        {1255, QStringLiteral("Windows-1255 (Hebrew)")},
        {1256, QStringLiteral("Windows-1256 (Arabic)")},
        {1257, QStringLiteral("Windows-1257 (Baltic)")},
        {1258, QStringLiteral("Windows-1258 (Vietnamese)")},
        {874, QStringLiteral("Windows-874 (Thai)")},
        {932, QStringLiteral("Windows-932 (Japanese)")},
        {936, QStringLiteral("Windows-936 (Simplified Chinese)")},
        {949, QStringLiteral("Windows-949 (Korean)")},
        {950, QStringLiteral("Windows-950 (Traditional Chinese)")},
    };
    const quint32 own = CodePageOfSettings();
    // SetEncoding falls back to the preferences' page when asked for one the box lacks, so that
    // page needs an entry. 1252 is in the list already; 28592 would be appended as "Code page
    // 28592".
    if (std::none_of(choices.cbegin(), choices.cend(), [&](const auto& c) { return c.first == own; }))
        choices.append({own, QStringLiteral("Code page %1").arg(own)});
    return choices;
}

} // namespace

const TCsvImportEdition& CurrentCsvImportEdition() {
    // Built at the first call and shared from then on; a window copies it into Edition_, so
    // SetEdition on one window leaves the others alone. This edition ignores the name fallback
    // flag.
    static const TCsvImportEdition edition{
        [](const TXmlDocument& Template, const TCsvTable& Table, bool) {
            return BuildCsvFieldDef(Template, CsvColumnCount(Table));
        },
    };
    return edition;
}

// Entries are separated by commas, so "1,2:$256" with one comma gives 2. An empty definition gives
// 0, which the model takes as "use the table's own column count".
int CsvFieldDefColumns(const QByteArray& FieldDef) { return FieldDef.isEmpty() ? 0 : int(FieldDef.count(',')) + 1; }

// ---- The table

TCsvTableModel::TCsvTableModel(QObject* parent) : QAbstractTableModel(parent) {}
TCsvTableModel::~TCsvTableModel() = default;

void TCsvTableModel::SetTable(TCsvTable Table, quint32 CodePage, int Columns) {
    // The table, column count and decoder change together between begin and end of the reset, so a
    // view does not see new rows with the old column count.
    beginResetModel();
    Table_ = std::move(Table);
    Columns_ = Columns;
    // A new decoder reads UTF-8 rows as UTF-8 again, which drops a page the user had chosen;
    // ReadTable applies that page once more afterwards.
    Decoder_ = std::make_unique<TCsvCellDecoder>(CodePage);
    Open_ = true;
    endResetModel();
}

void TCsvTableModel::SetCodePage(quint32 CodePage) {
    beginResetModel();
    // The false switches the reading of UTF-8 rows as UTF-8 off. ReadsUtf8Rows() then answers
    // false, which ReadTable takes as the sign of a user's choice. The rows hold raw bytes, so a
    // new decoder is enough and nothing is split again.
    Decoder_ = std::make_unique<TCsvCellDecoder>(CodePage, false);
    endResetModel();
}

void TCsvTableModel::Clear() {
    beginResetModel();
    Table_ = {};
    Columns_ = 0;
    // A closed model also makes ReadTable find the encoding of the next file afresh instead of
    // keeping the last one.
    Open_ = false;
    endResetModel();
}

int TCsvTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(Table_.Rows.size());
}

int TCsvTableModel::columnCount(const QModelIndex& parent) const {
    // Open_ tells "no file" from "a file without rows": the latter still shows its columns.
    if (parent.isValid() || !Open_) return 0;
    return Columns_ > 0 ? Columns_ : CsvColumnCount(Table_);
}

QVariant TCsvTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= Table_.Rows.size()) return {};
    const TCsvRow& row = Table_.Rows[index.row()];
    // Rows may be shorter than the grid is wide. With 72 columns, a row of 3 fields answers an
    // empty text for columns 4 to 72.
    if (index.column() >= row.Fields.size()) return QString();
    // Decoder_ is set here, because rows get into the table through SetTable alone, which creates
    // it.
    return Decoder_->Decode(row, row.Fields[index.column()]);
}

void TCsvTableModel::SetColumnRoles(QStringList Titles, QStringList Roles) {
    Titles_ = std::move(Titles);
    Roles_ = std::move(Roles);
    // Makes the header ask for its texts again. Without columns the last section would be -1, so
    // nothing is sent.
    if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QVariant TCsvTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole) {
        // The grid can be wider than the file; the columns beyond the table's own get no tooltip.
        if (section >= Table_.Columns) return {};
        // value() answers an empty text past the end of a list, so titles and roles may be shorter
        // than the table is wide. An empty title leaves just the column number.
        const QString title = Titles_.value(section);
        const QString role = Roles_.value(section);
        const QString column = title.isEmpty() ? QStringLiteral("Column %1").arg(section + 1)
                                               : QStringLiteral("Column %1 \"%2\"").arg(section + 1).arg(QuotedValue(title, 40));
        // The arg() with two values fills both places in one pass, so a "%2" inside a title from
        // the file is not taken for the place of the role.
        return role.isEmpty() ? TranslateText(QStringLiteral("%1: kept in section \"More\" under its title")).arg(column)
                              : TranslateText(QStringLiteral("%1: read as %2")).arg(column, role);
    }
    if (role != Qt::DisplayRole) return {};
    // Columns are numbered from 1, while a row is labelled with the Line stored in it, not with
    // its index in the table.
    return orientation == Qt::Horizontal ? QString::number(section + 1)
                                         : QVariant(section < Table_.Rows.size() ? Table_.Rows[section].Line : 0);
}

// ---- The window

TFmCSV::TFmCSV(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FmCSV"));
    setWindowTitle(QStringLiteral("Import CSV"));
    auto* layout = new QVBoxLayout(this);
    auto group = [this, layout](const char* title) {
        auto* box = new QGroupBox(QString::fromUtf8(title), this);
        auto* inner = new QVBoxLayout(box);
        layout->addWidget(box);
        return std::pair{box, inner};
    };
    auto button = [](QWidget* owner, const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), owner);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };

    auto [step1, step1Layout] = group("Step 1: Load import template");
    Button1 = button(step1, "Button1", "Load XML with import template");
    LbPath = new QLabel(QStringLiteral("No template loaded"), step1);
    LbPath->setObjectName(QStringLiteral("LbPath"));
    auto* row1 = new QHBoxLayout;
    row1->addWidget(Button1);
    row1->addWidget(LbPath, 1);
    step1Layout->addLayout(row1);

    auto [step2, step2Layout] = group("Step 2: Load CSV content");
    BnLoad = button(step2, "BnLoad", "Load CSV File");
    LbEncoding = new QLabel(QStringLiteral("Encoding:"), step2);
    LbEncoding->setObjectName(QStringLiteral("LbEncoding"));
    CbEncoding = new QComboBox(step2);
    CbEncoding->setObjectName(QStringLiteral("CbEncoding"));
    CbEncoding->setToolTip(QStringLiteral("The characters the file is written in: a file that is UTF-8 is read as "
                                          "UTF-8, any other in the code page of the preferences (its rows that are "
                                          "UTF-8 as UTF-8); an encoding chosen here reads every row"));
    // The code page travels as the item's data: Encoding() reads it from there and SetEncoding()
    // looks it up, so the captions can change freely.
    for (const auto& [page, name] : EncodingChoices()) CbEncoding->addItem(name, page);
    LbEncoding->setBuddy(CbEncoding);
    LbDelimiter = new QLabel(QStringLiteral("Delimiter:"), step2);
    LbDelimiter->setObjectName(QStringLiteral("LbDelimiter"));
    CbDelimiter = new QComboBox(step2);
    CbDelimiter->setObjectName(QStringLiteral("CbDelimiter"));
    CbDelimiter->setToolTip(QStringLiteral("The character between the columns of the file, as found in it"));
    // Delimiters are stored as int because Delimiter() reads them with toInt() and SetDelimiter()
    // searches for an int.
    CbDelimiter->addItem(QStringLiteral("Comma"), int(','));
    CbDelimiter->addItem(QStringLiteral("Semicolon"), int(';'));
    CbDelimiter->addItem(QStringLiteral("Tab"), int('\t'));
    LbDelimiter->setBuddy(CbDelimiter);
    ChkTitles = new QCheckBox(QStringLiteral("First row holds column titles"), step2);
    ChkTitles->setObjectName(QStringLiteral("ChkTitles"));
    ChkTitles->setToolTip(QStringLiteral("The first row names the columns and is not imported; the values of a column "
                                         "the template does not read are kept in section \"More\" under its title"));
    auto* row2 = new QHBoxLayout;
    row2->addWidget(BnLoad);
    row2->addSpacing(12);
    row2->addWidget(LbEncoding);
    row2->addWidget(CbEncoding);
    row2->addStretch(1);
    step2Layout->addLayout(row2);
    // How the file is split, on a line of its own so that the window keeps
    // the width of the main window's.
    auto* shape = new QHBoxLayout;
    shape->addWidget(LbDelimiter);
    shape->addWidget(CbDelimiter);
    shape->addSpacing(12);
    shape->addWidget(ChkTitles);
    shape->addStretch(1);
    step2Layout->addLayout(shape);
    Model_ = new TCsvTableModel(this);
    JvDBGrid1 = new QTableView(step2);
    JvDBGrid1->setObjectName(QStringLiteral("JvDBGrid1"));
    JvDBGrid1->setModel(Model_);
    JvDBGrid1->verticalHeader()->setDefaultSectionSize(17);
    JvDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid is only looked at: Tab leaves it for the import step, the
    // arrows move within it. (Ctrl+Tab, the usual way out of a grid, belongs
    // to the main window's window switching.)
    JvDBGrid1->setTabKeyNavigation(false);
    // Without this policy the header does not send customContextMenuRequested, and the column
    // chooser would not open.
    JvDBGrid1->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    JvDBGrid1->horizontalHeader()->setToolTip(QStringLiteral("Right-click to select columns"));
    connect(JvDBGrid1->horizontalHeader(), &QWidget::customContextMenuRequested, this, &TFmCSV::ShowColumnChooser);
    step2Layout->addWidget(JvDBGrid1, 1);
    // The group with the grid takes the height the window gains; the other two keep theirs.
    layout->setStretchFactor(step2, 1);

    auto [step3, step3Layout] = group("Step 3: Import");
    BnImport = button(step3, "BnImport", "Import from loaded CSV");
    BnUndo = button(step3, "BnUndo", "Undo last imported contacts");
    // Nothing can be taken back before the first import; ImportRows enables the button.
    BnUndo->setEnabled(false);
    auto* row3 = new QHBoxLayout;
    row3->addWidget(BnImport);
    row3->addWidget(BnUndo);
    row3->addStretch(1);
    step3Layout->addLayout(row3);

    Button2 = button(this, "Button2", "Close");
    layout->addWidget(Button2, 0, Qt::AlignRight);

    connect(Button1, &QPushButton::clicked, this, &TFmCSV::Button1Click);
    connect(BnLoad, &QPushButton::clicked, this, &TFmCSV::BnLoadClick);
    connect(BnImport, &QPushButton::clicked, this, &TFmCSV::BnImportClick);
    connect(BnUndo, &QPushButton::clicked, this, &TFmCSV::BnUndoClick);
    connect(Button2, &QPushButton::clicked, this, &QWidget::close);
    // activated and clicked are sent for the user's actions, not for setCurrentIndex() or
    // setChecked(). ReadTable and SetDelimiter can therefore set these boxes without starting
    // another read.
    connect(CbEncoding, &QComboBox::activated, this, &TFmCSV::EncodingChosen);
    connect(CbDelimiter, &QComboBox::activated, this, [this](int) { ChooseDelimiter(Delimiter()); });
    connect(ChkTitles, &QCheckBox::clicked, this, &TFmCSV::ChooseFirstRowHoldsTitles);
    // Has to follow the filling of the box and the creation of Model_, since SetEncoding uses
    // both.
    SetEncoding(CodePageOfSettings());
    resize(640, 480);
}

TFmCSV::~TFmCSV() = default;

void TFmCSV::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Opened at the left top corner of its parent.
    if (FirstShow_) {
        // Cleared at the first show, so that later shows leave the window where the user has put
        // it.
        FirstShow_ = false;
        // What moves is the parent that frames this widget, not the widget itself, and just when
        // that frame has a parent of its own. A window on the desktop stays where it is.
        QWidget* frame = parentWidget() && !isWindow() ? parentWidget() : nullptr;
        if (frame && frame->parentWidget()) frame->move(0, 0);
    }
}


bool TFmCSV::LoadTemplate(const QString& FileName) {
    // Cleared before the attempt, so that after a failure no path is left that belongs to no
    // template.
    TemplateFile_.clear();
    try {
        Template_ = LoadCsvImportTemplate(FileName);
        TemplateFile_ = FileName;
        return true;
    } catch (const EAppError&) {
        // When loading throws, Template_ still holds the previous template. Dropping it makes
        // LoadCsvFile and ImportRows refuse to work until another one is loaded.
        Template_.reset();
        ShowError(TranslateText(QString::fromLatin1(kInvalidTemplate)));
    } catch (const Exception& e) {
        Template_.reset();
        // An exception other than EAppError adds its own report below the general sentence.
        ShowError(TranslateText(QString::fromLatin1(kInvalidTemplate)) + QStringLiteral("\n\n") + ExceptionReport(e));
    }
    return false;
}

void TFmCSV::ShowTemplate(const QString& Caption, const QString& TemplateFile) {
    setWindowTitle(Caption);
    LbPath->setText(LoadTemplate(TemplateFile) ? TemplateFile : QString());
    // Fixes the template for this window, also when loading it failed. CheckColumnTitles reads the
    // button's state too and offers no other template while it is disabled.
    Button1->setEnabled(false);
    show();
}

void TFmCSV::ShowWithTemplate(const QString& Caption, const QString& TemplateFile) {
    ShowTemplate(Caption, TemplateFile);
    // Takes effect when a file is read, as the flag goes into the column definition, the column
    // roles and the converter; it can therefore be set after the template is loaded.
    NameFallback_ = true;
}

// A file already in the grid is not read from disk again: its kept bytes are split anew with the
// delimiter in the box, and the titles box is set by the new template.
void TFmCSV::Button1Click() {
    const QString file =
        Prompter().OpenFileName(QString(), QStringLiteral("XML with import template|*.xml|All|*.*"), QString());
    if (file.isEmpty()) return;
    LbPath->setText(LoadTemplate(file) ? file : QString());
    // A template chosen for a file in the grid is compared with it at once.
    if (Template_ && Model_->IsOpen() && ReadTable(true)) CheckColumnTitles();
}

bool TFmCSV::LoadCsvFile(const QString& FileName) {
    // All that belongs to the previous file goes first, so each early return below leaves an empty
    // grid, and ReadTable finds the new file's encoding instead of keeping an earlier choice.
    Model_->Clear();
    FieldDef_.clear();
    CsvFile_.clear();
    CsvBytes_.clear();
    TitleFit_ = {};
    if (!Template_) {
        ShowError(TranslateText(QStringLiteral("Please load an import template first.")));
        return false;
    }
    TBusyCursor busy;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // The busy cursor is ended before a message opens, as the user has to click in it.
        busy.Restore();
        ShowError(TranslateText(QStringLiteral("The file could not be read: ")) + FileName);
        return false;
    }
    QByteArray bytes = file.readAll();
    try {
        // The template's own delimiter goes in as a hint; the bytes decide with it. This comes
        // before ReadTable, which splits at whatever the box shows.
        SetDelimiter(DetectCsvDelimiter(bytes, CsvTemplateDelimiter(*Template_)));
    } catch (const Exception& e) {
        busy.Restore();
        ShowError(ExceptionReport(e));
        return false;
    }
    // Kept in memory so that another delimiter or template can be applied without opening the file
    // again.
    CsvBytes_ = std::move(bytes);
    CsvFile_ = FileName;
    const bool read = ReadTable(true);
    busy.Restore();
    // File name and bytes stay after a failed split, so the user can still choose another
    // delimiter and have them read with it.
    if (!read) return false;
    // The first row taken otherwise than the template expects is said.
    const QString name = QuotedValue(QFileInfo(TemplateFile_).fileName(), 60);
    // Two cases are worth a message: the template has titles and a header row but the file starts
    // with data, or the template has neither and the file starts with titles. The second message
    // names the first four titles at most.
    if (!FirstRowHoldsTitles() && !CsvColumnTitles(*Template_).isEmpty() && CsvHeaderRows(*Template_) > 0)
        ShowMessageDlg(TranslateText(QStringLiteral("The first row of the file holds none of the column titles of the "
                                                    "template \"%1\": it is imported as a contact, and the columns are "
                                                    "read by the template's column numbers."))
                           .arg(name),
                       TMsgDlgType::mtInformation, mbOK);
    else if (FirstRowHoldsTitles() && CsvColumnTitles(*Template_).isEmpty() && CsvHeaderRows(*Template_) == 0)
        ShowMessageDlg(BoundedMessage(TranslateText(QStringLiteral("The first row of the file holds column titles (%1): it "
                                                                   "is not imported, and the values of the columns the "
                                                                   "template does not read are kept in section \"More\" "
                                                                   "under these titles."))
                                          .arg(CsvFileTitles(Model_->Table(), 1, Encoding()).mid(0, 4).join(QStringLiteral(", ")))),
                       TMsgDlgType::mtInformation, mbOK);
    // Its answer is not used: titles that differ do not make the load fail.
    CheckColumnTitles();
    return true;
}

bool TFmCSV::ReadTable(bool DetectTitles) {
    if (!Template_ || CsvFile_.isEmpty()) return false;
    TBusyCursor busy;
    // A code page the user chose for the cells stays chosen.
    const bool chosenPage = Model_->IsOpen() && !Model_->ReadsUtf8Rows();
    try {
        TCsvTable table = TCsvReader::Read(CsvBytes_, Delimiter());
        // The model is closed for a newly loaded file, and then the encoding is found from its
        // rows. While a table is open, the box keeps its encoding.
        if (!Model_->IsOpen()) SetEncoding(CsvTextEncoding(table, CodePageOfSettings()));
        // Comes after the encoding is set, because the first row is decoded with it to be compared
        // with titles.
        if (DetectTitles) ChkTitles->setChecked(CsvFirstRowHoldsTitles(*Template_, table, Encoding()));
        // The definition is made while the table is still here; the next step moves the rows into
        // the model.
        FieldDef_ = Edition_.FieldDef(*Template_, table, NameFallback_);
        Model_->SetTable(std::move(table), Encoding(), CsvFieldDefColumns(FieldDef_));
        if (chosenPage) Model_->SetCodePage(Encoding());
    } catch (const Exception& e) {
        busy.Restore();
        // A failed split leaves no rows of the earlier reading behind, which would no longer match
        // the boxes.
        Model_->Clear();
        FieldDef_.clear();
        ShowError(ExceptionReport(e));
        return false;
    }
    return true;
}

int TFmCSV::TitleRows() const {
    try {
        // The template and the titles box together decide the count. If that throws, a ticked box
        // counts as one row and an empty one as none.
        return Template_ ? CsvTitleRows(*Template_, FirstRowHoldsTitles()) : 0;
    } catch (const Exception&) {
        return FirstRowHoldsTitles() ? 1 : 0;
    }
}

QString TFmCSV::FittingTemplate() const {
    if (!Model_->IsOpen() || !StationSettings || !FirstRowHoldsTitles()) return {};
    // The working folder's templates, then the shipped ones it lacks: a
    // folder made by an older version has not got the newer templates.
    const QDir working(StationSettings->WorkingDir + QStringLiteral("templates"));
    const QStringList patterns{QStringLiteral("*.xml")};
    // Sorted by name, and the working folder comes before the shipped ones, so with several
    // fitting templates the first name in the working folder wins.
    QFileInfoList candidates = working.entryInfoList(patterns, QDir::Files, QDir::Name);
    if (!StationSettings->ProgramDir.isEmpty()) {
        QSet<QString> present;
        // Names are compared without regard to case: a "Bank.xml" in the working folder keeps a
        // shipped "bank.xml" out, even if their contents differ.
        for (const QFileInfo& entry : std::as_const(candidates)) present.insert(entry.fileName().toCaseFolded());
        const QDir shipped(StationSettings->ProgramDir + QStringLiteral("Dataset/templates"));
        for (const QFileInfo& entry : shipped.entryInfoList(patterns, QDir::Files, QDir::Name))
            if (!present.contains(entry.fileName().toCaseFolded())) candidates << entry;
    }
    const QFileInfo current(TemplateFile_);
    for (const QFileInfo& entry : std::as_const(candidates)) {
        // Canonical paths resolve links and relative parts, so the loaded template is recognised
        // when it is reached by another path.
        if (entry.canonicalFilePath() == current.canonicalFilePath()) continue;
        try {
            const TXmlDocument candidate = TXmlDocument::ParseFile(entry.filePath());
            const TXmlNode root = candidate.DocumentElement();
            // The folder may hold other XML files; the name of the root element tells a template
            // from them.
            if (root.IsNull() || root.Name() != QStringLiteral("VelmoraCSVImport")) continue;
            // The titles are read anew for each candidate, since templates can differ in how many
            // title rows they count.
            const QStringList titles = CsvFileTitles(Model_->Table(), CsvTitleRows(candidate, true), Encoding());
            if (FitCsvTitles(candidate, titles).Fits()) return entry.filePath();
        } catch (const Exception&) {
            // Not a template to offer.
        }
    }
    return {};
}

bool TFmCSV::CheckColumnTitles() {
    TitleFit_ = {};
    // With nothing to compare, nothing differs.
    if (!Template_ || !Model_->IsOpen()) return true;
    QStringList titles;
    try {
        titles = CsvFileTitles(Model_->Table(), TitleRows(), Encoding());
        TitleFit_ = FitCsvTitles(*Template_, titles);
        // The header says where each column goes, as the import will take it.
        const QStringList known = CsvColumnTitles(*Template_);
        // A file without titles borrows the template's by position for the header. With 10 known
        // titles and 6 columns in the file, the first 6 are taken.
        if (titles.isEmpty() && TitleFit_.Columns.isEmpty()) titles = known.mid(0, Model_->Table().Columns);
        // Done before the result is judged, so the header is right whether or not the titles
        // differ and whatever the user answers.
        Model_->SetColumnRoles(titles, CsvColumnRoles(*Template_, TitleFit_, Model_->Table().Columns, NameFallback_));
    } catch (const Exception& e) {
        ShowError(ExceptionReport(e));
        return false;
    }
    if (!TitleFit_.Differs()) return true;
    const QString name = QFileInfo(TemplateFile_).fileName();
    QString text = TranslateText(QStringLiteral("The column titles of the file differ from those of the template \"%1\": "))
                       .arg(QuotedValue(name, 60)) +
                   CsvTitleDifferences(TitleFit_, Model_->Table().Columns) + u'.';
    const QString fitting = Button1->isEnabled() ? FittingTemplate() : QString();
    if (fitting.isEmpty()) {
        ShowMessageDlg(BoundedMessage(text), TMsgDlgType::mtWarning, mbOK);
        return false;
    }
    text += QStringLiteral("\n\n") + TranslateText(QStringLiteral("The template \"%1\" fits the file. Load it and read the file again?"))
                                       .arg(QuotedValue(QFileInfo(fitting).fileName(), 60));
    if (ShowMessageDlg(BoundedMessage(text), TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes) return false;
    // A copy is needed: LoadCsvFile takes its argument by reference and clears CsvFile_ first, so
    // passing the member would empty the name before the file is opened.
    const QString file = CsvFile_;
    LbPath->setText(LoadTemplate(fitting) ? fitting : QString());
    // The reload compares the titles again with the new template. If that template could not be
    // loaded, the file is not read again.
    return Template_ && LoadCsvFile(file);
}

void TFmCSV::BnLoadClick() {
    const QString file = Prompter().OpenFileName(QString(), QStringLiteral("CSV|*.csv|All Files|*.*"), QString());
    if (file.isEmpty()) return;
    LoadCsvFile(file);
}

void TFmCSV::ImportRows() {
    IContactSink* sink = Sink_;
    // All three are needed; the sink comes from the window's creator, not from the user.
    if (!Template_ || !Model_->IsOpen() || !sink) {
        ShowError(TranslateText(QStringLiteral("Please load an import template and a CSV file first.")));
        return;
    }
    TCSVToContacts converter;
    converter.SetTemplate(Template_);
    converter.SetNameFallback(NameFallback_);
    converter.SetTable(Model_->Table());
    converter.SetCodePage(CodePageOfSettings());
    // The converter gets the box's encoding and the model's UTF-8 flag, so that it reads the rows
    // as the grid shows them.
    converter.SetEncoding(Encoding(), Model_->ReadsUtf8Rows());
    converter.SetTitleRows(TitleRows());
    // Captures the sink pointer by value, so the splitter does not depend on the window's member.
    converter.SetNameSplitter([sink](const QString& name) { return sink->SplitName(name); });
    TImportOutcome outcome;
    {
        TBusyCursor busy;
        converter.ConvertRows();
        // Problems in the conversion are shown but do not stop the import: what was converted is
        // still handed on below.
        if (!converter.ErrorText.isEmpty()) {
            busy.Restore();
            ShowMessageDlg(BoundedMessage(converter.ErrorText), TMsgDlgType::mtCustom, mbOK);
        }
        // The first cursor may have been ended for the message, so the writing gets one of its
        // own.
        TBusyCursor writing;
        outcome = HandToXmlReader(converter, *sink, FormFactory_, {CsvFile_});
    }
    // Replaces the ids of the import before, which puts those contacts out of reach of the undo.
    LastAddedIds_ = outcome.AddedIds;
    BnUndo->setEnabled(true);
    if (outcome.Added <= 0 || !FormFactory_) return;
    if (CreateCategories_) {
        // Categories are edited and refreshed before the new contacts are assigned to them, so
        // that ones just created can be chosen.
        FormFactory_->EditPeopleCategories();
        FormFactory_->RefreshPeopleCategories();
    }
    FormFactory_->DefineCategoriesOfContacts(outcome.PeopleIds, false);
    // Begins after the dialogs, so that the user does not work in them with a busy cursor.
    TBusyCursor busy;
    FormFactory_->RefreshPeopleList();
    FormFactory_->RefreshPeopleInitials();
}

void TFmCSV::BnImportClick() { ImportRows(); }

void TFmCSV::UndoLastImport() {
    if (!Sink_) return;
    QList<qint64> failed;
    {
        TBusyCursor busy;
        // Answers the ids that could not be deleted; an empty list means that all are gone.
        failed = UndoImportedContacts(*Sink_, LastAddedIds_);
        // What is gone is not taken back twice; what stayed can be tried again.
        LastAddedIds_ = failed;
        if (FormFactory_) {
            ResetOpenEditor(*FormFactory_, false);
            FormFactory_->RefreshPeopleList();
        }
    }
    // Outside the block above, so the busy cursor has ended when the warning opens.
    if (!failed.isEmpty()) {
        QStringList ids;
        for (qint64 id : std::as_const(failed)) ids << QString::number(id);
        ShowMessageDlg(BoundedMessage(TranslateText(QStringLiteral("These contacts could not be removed: ")) +
                                      ids.join(QStringLiteral(", "))),
                       TMsgDlgType::mtWarning, mbOK);
    }
}

void TFmCSV::BnUndoClick() {
    // The question is asked here and not in UndoLastImport, so code that calls that method
    // directly runs without it.
    if (ShowMessageDlg(TranslateText(QStringLiteral("This will remove contacts you just imported. Will you continue?")),
                       TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes)
        UndoLastImport();
}

bool TFmCSV::SetColumnVisible(int Column, bool Visible) {
    QHeaderView* header = JvDBGrid1->horizontalHeader();
    if (Column < 0 || Column >= Model_->columnCount()) return false;
    // Visible columns are all less the hidden ones: with 5 columns and 4 hidden, 1 is left and
    // hiding it is refused. Hiding a column that is hidden already passes, as it changes nothing.
    if (!Visible && !header->isSectionHidden(Column) && header->count() - header->hiddenSectionCount() <= 1) {
        ShowMessageDlg(TranslateText(QStringLiteral("At least one column must be visible!")),
                       TMsgDlgType::mtWarning, mbOK);
        return false;
    }
    JvDBGrid1->setColumnHidden(Column, !Visible);
    return true;
}

void TFmCSV::ShowColumnChooser(const QPoint& Pos) {
    QMenu menu(TranslateText(QStringLiteral("Select columns")), this);
    menu.setObjectName(QStringLiteral("ColumnChooser"));
    for (int column = 0; column < Model_->columnCount(); ++column) {
        QAction* action = menu.addAction(QString::number(column + 1));
        action->setCheckable(true);
        // Set before toggled is connected; otherwise building the menu would itself call
        // SetColumnVisible.
        action->setChecked(!JvDBGrid1->isColumnHidden(column));
        connect(action, &QAction::toggled, this, [this, column](bool on) { SetColumnVisible(column, on); });
    }
    // exec() returns once the menu is closed, so the menu can live on the stack and its actions
    // and connections end with it.
    menu.exec(JvDBGrid1->horizontalHeader()->mapToGlobal(Pos));
}

quint32 TFmCSV::Encoding() const { return CbEncoding->currentData().toUInt(); }

void TFmCSV::SetEncoding(quint32 CodePage) {
    const int index = CbEncoding->findData(CodePage);
    // A page the box does not offer falls back to the preferences' page.
    CbEncoding->setCurrentIndex(index >= 0 ? index : CbEncoding->findData(CodePageOfSettings()));
    // Left alone when the page is the same, because SetCodePage would also stop the reading of
    // UTF-8 rows as UTF-8.
    if (Model_->IsOpen() && Model_->CodePage() != Encoding()) Model_->SetCodePage(Encoding());
}

// The user's choice reads every row in it, also the rows that are UTF-8.
void TFmCSV::EncodingChosen(int) {
    SetEncoding(Encoding());
    // Needed when the user picks the page already shown: with 1252 in use and 1252 chosen again,
    // SetEncoding changes nothing, yet the UTF-8 rows must now be read in 1252 too.
    if (Model_->IsOpen() && Model_->ReadsUtf8Rows()) Model_->SetCodePage(Encoding());
}

char TFmCSV::Delimiter() const { return char(CbDelimiter->currentData().toInt()); }

void TFmCSV::SetDelimiter(char Delimiter) {
    const int index = CbDelimiter->findData(int(Delimiter));
    if (index >= 0) {
        CbDelimiter->setCurrentIndex(index);
        return;
    }
    // A delimiter of the template's own that the box does not offer.
    CbDelimiter->addItem(QStringLiteral("\"%1\"").arg(QChar(Delimiter)), int(Delimiter));
    // The new entry is the last one. A '|' after the three standard entries gets index 3 and stays
    // in the box for later files.
    CbDelimiter->setCurrentIndex(CbDelimiter->count() - 1);
}

void TFmCSV::ChooseDelimiter(char Delimiter) {
    SetDelimiter(Delimiter);
    // Another split changes what the first row holds, so titles are detected again. Before a file
    // is loaded, ReadTable answers false and just the box changes.
    if (ReadTable(true)) CheckColumnTitles();
}

bool TFmCSV::FirstRowHoldsTitles() const { return ChkTitles->isChecked(); }

void TFmCSV::ChooseFirstRowHoldsTitles(bool Titles) {
    // Changes nothing after a click, but a call from code has to set the box, which TitleRows()
    // reads. The rows are not split again: the title row stays in the table, and the converter is
    // told how many rows are titles.
    ChkTitles->setChecked(Titles);
    CheckColumnTitles();
}

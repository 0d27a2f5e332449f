/*
 * Turns the selection of the active contact list into a report and shows it. The basic reports and
 * the custom print both end in PrintSelected, which collects the ids, lets a reader given by the
 * caller run the query, builds the layout and hands it to Preview. The reader is where they
 * differ: the custom print first loads a template and passes its section fields on, while the
 * basic reports read without a field list. Both readers need the store from SetDataModule.
 */
#include "main/PrintCommands.h"

#include "forms/BusyCursor.h"
#include "main/ExportCommands.h"
#include "main/IntfMainWindow.h"
#include "forms/IntfListAgent.h"
#include "export/ReportLayouts.h"
#include "base/MessageText.h"
#include "base/Messages.h"
#include "base/XmlDom.h"
#include "base/Exceptions.h"
#include "data/IntfContactReports.h"

#include <QAction>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <memory>

namespace {

const TCommandActionDef kCommands[] = {
    {"A_RpBasic", "", "Print selected contacts in a contacts list"},
    {"A_RpBasicWithNotes", "", "Print selected contacts in a contacts list"},
    {"A_RpBasicWithTemplate", "",
     "Print selected contacts in a contacts list. Only fields matching the template will be printed."},
    {"A_RpBasicWithCompanies", "Contacts with Companies ", ""},
    {"A_SubPrintContacts", "", ""},
    {"A_SubCustomPrint", "", ""},
};

// The layout the report name gives: "RpBasicWithNotes" with the notes, any
// other the basic one.
std::unique_ptr<TContactReport> MakeReport(const QString& ReportName, QList<TReportRow> Rows) {
    if (ReportName == u"RpBasicWithNotes") return std::make_unique<TReportSimpleWithNotes>(std::move(Rows));
    return std::make_unique<TReportSimple>(std::move(Rows));
}

} // namespace

// Flattens the template into pairs: a section named A with the fields X and Y gives (A, X) and (A,
// Y). Without a Sections element the list is empty, and a section without Fields adds nothing.
QList<TSectionFieldName> CustomPrintFields(const TXmlDocument& Template) {
    QList<TSectionFieldName> fields;
    const TXmlNode sections = Template.DocumentElement().FirstChild(QStringLiteral("Sections"));
    if (!sections) return fields;
    for (const TXmlNode& section : sections.Children()) {
        // Skips nodes that are not elements, such as comments or the whitespace of an indented
        // template.
        if (!section.IsElement()) continue;
        const QString name = section.Attribute(QStringLiteral("Name"));
        const TXmlNode list = section.FirstChild(QStringLiteral("Fields"));
        if (!list) continue;
        for (const TXmlNode& field : list.Children())
            if (field.IsElement()) fields.append({name, field.Attribute(QStringLiteral("Name"))});
    }
    return fields;
}

TPrintCommands::TPrintCommands(IMainWindow& Main_, TMainCustomPrint CustomPrint_)
    : QObject(&Main_.Window()), Main(Main_), CustomPrint(CustomPrint_) {
    setObjectName(QStringLiteral("PrintCommands"));
    // PrintSelected calls Preview without testing it, so whatever replaces this default must be
    // callable.
    Preview = [this](const TContactReport& report) { ShowPrintPreview(report, &Main.Window()); };
    PrepareCommands(Main, kCommands);
    const auto on = [this](const char* name, std::function<void()> fn) { OnCommand(Main, this, name, std::move(fn)); };
    on("A_RpBasic", [this] { PrintBasicReport(QStringLiteral("RpBasic")); });
    on("A_RpBasicWithNotes", [this] { PrintBasicReport(QStringLiteral("RpBasicWithNotes")); });
    on("A_RpBasicWithTemplate", [this] { CustomPrintExecute(); });
}

bool TPrintCommands::SelectedForPrint(QStringList& Ids, bool& IsCompany, const char* WrongClassText, bool Limited) {
    QWidget* form = ActiveContactListForm(Main);
    // The exact runtime class name decides, so a renamed form class ends in the throw until its
    // new name is added here. Search and birthday lists set the flag just as the company list
    // does. The form is used unchecked because the callers test ActiveContactListForm first.
    const QString kind = QString::fromLatin1(form->metaObject()->className());
    if (kind == u"TFmNavCompany") IsCompany = true;
    else if (kind == u"TFmNav") IsCompany = false;
    else if (kind == u"TFmSearchContacts" || kind == u"TFmBirthday") IsCompany = true;
    else throw EAppError(QString::fromLatin1(WrongClassText));
    Ids = dynamic_cast<IContactList*>(form)->SelectedIds();
    if (Ids.isEmpty()) return false;
    // Exactly 1500 ids still print, 1501 are refused. The message spells the number out, so it has
    // to change together with kMaxPrintedContacts.
    if (Limited && Ids.size() > kMaxPrintedContacts) {
        ShowMessageDlg(
            TranslateText(QStringLiteral("There are more than 1500 contacts selected. Please select less to print.")),
            TMsgDlgType::mtInformation, mbOK);
        return false;
    }
    return true;
}

IContactReports& TPrintCommands::ReportStore() const {
    if (!Reports) throw EAppError(QStringLiteral("No address book is open."));
    return *Reports;
}

void TPrintCommands::PrintBasicReport(const QString& ReportName) {
    if (!ActiveContactListForm(Main)) {
        ShowMessageDlg(TranslateText(QStringLiteral("Please select contacts from the People list or the Companies list")),
                       TMsgDlgType::mtInformation, mbOK);
        return;
    }
    PrintSelected("PrintBasicReport might have settings corrupted.", true, ReportName,
                  [this](const QString& ids, bool isCompany) -> TReadQuery& {
                      return ReportStore().PrepareContactsReport(ids, isCompany);
                  });
}

void TPrintCommands::PrintSelected(const char* WrongClassText, bool Limited, const QString& ReportName,
                                   const TRowReader& ReadRows) {
    try {
        QStringList ids;
        bool isCompany = false;
        if (!SelectedForPrint(ids, isCompany, WrongClassText, Limited)) return;
        std::unique_ptr<TContactReport> report;
        {
            // The inner block ends the busy cursor before Preview, which by default stays in a
            // modal dialog until the user closes it.
            const TBusyCursor busy;
            report = MakeReport(ReportName, TContactReport::RowsOf(ReadRows(ids.join(u','), isCompany)));
        }
        Preview(*report);
    } catch (const std::exception& e) {
        WarnFailure(e);
    }
}

void TPrintCommands::CustomPrintExecute() {
    if (!ActiveContactListForm(Main)) return WarnNoContactList();
    const QString file = Main.ChooseOpenFile(QStringLiteral("xml"), QStringLiteral("XML file with export template|*.xml"),
                                             QString());
    if (file.isEmpty()) return;
    TXmlDocument document;
    if (!LoadTemplateFile(file, QStringLiteral("VelmoraCustomPrint"),
                          TranslateText(QStringLiteral("This XML file is invalid as a custom print template.")),
                          document))
        return;
    // The names are bound as values, never pasted into the statement.
    const QList<TSectionFieldName> fields = CustomPrintFields(document);
    // The reader can capture fields by reference because PrintSelected calls it before returning.
    // An empty selection is noticed only here, after the template was chosen and loaded.
    PrintSelected("A_RpBasicWithTemplateExecute might have problem.", CustomPrint.Limited,
                  QString::fromLatin1(CustomPrint.Report), [&](const QString& ids, bool isCompany) -> TReadQuery& {
                      return ReportStore().PrepareContactsReportFiltered(ids, fields, isCompany);
                  });
}

void TPrintCommands::ShowPrintPreview(const TContactReport& Report, QWidget* Parent) {
    // Declared before the dialog, which keeps a pointer to it, so that the printer is destroyed
    // last.
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(QStringLiteral("Velmora"));
    QPrintPreviewDialog dialog(&printer, Parent);
    dialog.setObjectName(QStringLiteral("ReportPreview"));
    // The dialog emits this whenever it needs the pages again, for example after a change of page
    // setup, so the report is rendered anew each time. Report is held by reference and must live
    // until exec returns.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&Report](QPrinter* target) { Report.Render(*target); });
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>()) view->fitInView();
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
}

#pragma once
// The main window's print commands for the contacts selected in the active
// contact list: the basic report, the basic report with notes, and the custom
// print, which prints only the section fields named by a custom print
// template. Each report opens in the print preview (maximised, fitted to the
// page), from which the user prints it or saves it as a PDF. At most
// kMaxPrintedContacts contacts print in one run.
//
//   auto* print = new TPrintCommands(main);   // connects the actions
//   print->PrintBasicReport(QStringLiteral("RpBasicWithNotes"));

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TContactLookups;
class TContactReport;
class IMainWindow;
class TXmlDocument;
struct TSectionFieldName;

constexpr int kMaxPrintedContacts = 1500;

// The (section, field) pairs a custom print template names, in document
// order; its Sections' Section elements, each with its Fields' children.
QList<TSectionFieldName> CustomPrintFields(const TXmlDocument& Template);

class TPrintCommands : public QObject {
    Q_OBJECT
public:
    explicit TPrintCommands(IMainWindow& Main);

    // The store the reports read; unset, printing reports that no book is open.
    void SetDataModule(TContactLookups* Reports) { this->Reports = Reports; }

    void PrintBasicReport(const QString& ReportName);
    void CustomPrintExecute();

    // Shows the report; the print preview by default (modal).
    std::function<void(const TContactReport& Report)> Preview;
    static void ShowPrintPreview(const TContactReport& Report, QWidget* Parent);

private:
    // The selected ids and the full-name flag of the active list; false when
    // there is nothing to print (the user was told when needed).
    bool SelectedForPrint(QStringList& Ids, bool& IsCompany, const char* WrongClassText);
    // The report of the selected contacts (their ids as comma text), shown in
    // Preview; a failure is shown as a warning.
    using TReportMaker = std::function<std::unique_ptr<TContactReport>(const QString& Ids, bool IsCompany)>;
    void PrintSelected(const char* WrongClassText, const TReportMaker& MakeReport);
    // Raises EAppError while no store is set.
    TContactLookups& ReportStore() const;

    IMainWindow& Main;
    TContactLookups* Reports = nullptr;
};

#pragma once
// The main window's print commands for the contacts selected in the active
// contact list: the basic report, the basic report with notes, and the custom
// print, which prints only the section fields named by a custom print
// template, in the layout and with the limit the edition gives it. Each
// report opens in the print preview (maximised, fitted to the page), from
// which the user prints it or saves it as a PDF. At most kMaxPrintedContacts
// contacts print in one run of the basic reports.
//
//   auto* print = new TPrintCommands(main, edition.CustomPrint);   // connects the actions
//   print->SetDataModule(&reports);
//   print->PrintBasicReport(QStringLiteral("RpBasicWithNotes"));

#include "main/MainEdition.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class IContactReports;
class TContactReport;
class IMainWindow;
class TReadQuery;
class TXmlDocument;
struct TSectionFieldName;

constexpr int kMaxPrintedContacts = 1500;

// The (section, field) pairs a custom print template names, in document
// order; its Sections' Section elements, each with its Fields' children.
QList<TSectionFieldName> CustomPrintFields(const TXmlDocument& Template);

class TPrintCommands : public QObject {
    Q_OBJECT
public:
    explicit TPrintCommands(IMainWindow& Main, TMainCustomPrint CustomPrint = {});

    // The store the reports read; unset, printing reports that no book is open.
    void SetDataModule(IContactReports* Reports) { this->Reports = Reports; }

    void PrintBasicReport(const QString& ReportName);
    void CustomPrintExecute();

    // Shows the report; the print preview by default (modal).
    std::function<void(const TContactReport& Report)> Preview;
    static void ShowPrintPreview(const TContactReport& Report, QWidget* Parent);

private:
    // The selected ids and the full-name flag of the active list; false when
    // there is nothing to print (the user was told when needed). Limited:
    // more than kMaxPrintedContacts are refused.
    bool SelectedForPrint(QStringList& Ids, bool& IsCompany, const char* WrongClassText, bool Limited);
    // The report of the selected contacts (their ids as comma text), shown in
    // Preview; a failure is shown as a warning.
    using TRowReader = std::function<TReadQuery&(const QString& Ids, bool IsCompany)>;
    void PrintSelected(const char* WrongClassText, bool Limited, const QString& ReportName, const TRowReader& ReadRows);
    // Raises EAppError while no store is set.
    IContactReports& ReportStore() const;

    IMainWindow& Main;
    const TMainCustomPrint CustomPrint;
    IContactReports* Reports = nullptr;
};

#pragma once
// Two small dialogs the form factory shows for others: which optional parts
// an XML export of contacts carries, and where a contact's mailing address
// for mail merge comes from.
//
//   TFmExportXml dialog;  const bool ok = dialog.exec() == QDialog::Accepted;
//   const TXmlExportOptions options = dialog.Options();

#include "xml/XMLAgent.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;

class TFmExportXml : public QDialog {
    Q_OBJECT
public:
    explicit TFmExportXml(QWidget* parent = nullptr);
    // The seven check boxes in the order of the record.
    TXmlExportOptions Options() const;

    QCheckBox* ChkCategories = nullptr;
    QCheckBox* ChkLinked = nullptr;
    QCheckBox* ChkAction = nullptr;
    QCheckBox* ChkMyself = nullptr;
    QCheckBox* ChkSettings = nullptr;
    QCheckBox* ChkPhoto = nullptr;
    QCheckBox* ChkMailMerge = nullptr;
};

class TFmChooseMailing : public QDialog {
    Q_OBJECT
public:
    explicit TFmChooseMailing(QWidget* parent = nullptr);

    // Items: SectionCount section names, then "id=name" per linked company.
    // The current choice is preselected: the company MailingOrgId when it is
    // not 0, else the section CurrentSection (none when it is not listed).
    void LoadItems(const QStringList& Items, const QString& CurrentSection, int SectionCount, qint64 MailingOrgId);
    // Modal; true with the chosen position on OK (-1: no mail merge).
    bool Execute(int& ItemIndex);
    // Clears the choice and closes with OK.
    void BtnNoMailMergeClick();

    QComboBox* LstItems = nullptr;
};

// What a choice among the mailing sources means: a section's name or a
// company's id; both cleared for no choice. False when an entry's id is not a number.
bool MailingFromChoice(const QStringList& Items, int SectionCount, int ItemIndex, QString& Mailing, qint64& OrgId);

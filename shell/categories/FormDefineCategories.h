#pragma once
// The category assignment dialog: ticks the categories of one contact or of
// several (bold: some of them have it; ticked: all of them), or lets a caller
// pick categories. Applying stores the choice; for several contacts with
// "Keep existing categories of contacts" ticked it only adds links.
//
//   TFmDefineCategories dialog;  dialog.SetCategoryTree(&categories, false);
//   QString ids;  dialog.DefineContactCategories(-1, ids);   // "12,15" for a new contact

#include "categories/FormTreeBase.h"

#include <QStringList>

class QCheckBox;
class QPushButton;

class TFmDefineCategories : public TFmTreeBase {
    Q_OBJECT
public:
    explicit TFmDefineCategories(QWidget* parent = nullptr);

    // Check boxes on, the tree loaded, the categories of ContactId ticked.
    void Run() override;
    // With ContactId -1 (not stored yet) IdsText receives the ticked ids as
    // comma text; otherwise the choice is stored for the contact.
    void DefineContactCategories(qint64 ContactId, QString& IdsText);
    // Decimal contact ids; nothing happens for an empty list.
    void DefineCategoriesOfContacts(const QStringList& Ids);
    // The categories of Ids start ticked; on Apply both lists are refilled
    // with the ticked ids and names and the answer is true.
    bool PickCategories(QStringList& Ids, QStringList& Names);

    QPushButton* BnApply = nullptr;
    QPushButton* BnCancel = nullptr;
    QCheckBox* ChkKeepExisting = nullptr;

private:
    void LoadCheckable();
    void TickCategory(qint64 Id);
    void MarkCommonCategories(const QStringList& Ids);
    // Both report a failure and answer false.
    bool SaveContactCategories(qint64 ContactId);
    bool AddCheckedCategories(qint64 ContactId);

    qint64 ContactId = -1;
};

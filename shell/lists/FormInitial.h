#pragma once
// The initials windows: every initial letter of the visible persons (or
// companies) in a grid; choosing one lists the contacts with that initial.
// Made hidden by the form factory and dropped down under a list's button.

#include <QWidget>

class IContactLists;
class IListForms;
class QAction;
class TInitialGrid;

class TFmInitial : public QWidget {
    Q_OBJECT
public:
    explicit TFmInitial(QWidget* parent = nullptr);

    virtual bool IsCompany() const { return false; }
    virtual void SelectInitial(const QString& Initial);
    virtual void PrepareInitials() {}
    virtual void NewContact();

    // True when the letter was added, false when it was shown already.
    bool AddInitial(const QString& Initial);
    void RefreshInitials();
    void SetFormFactory(IListForms* Factory) { FormFactory = Factory; }
    // Where the initials come from; another source reads them again.
    void SetContactLists(IContactLists* Lists_);

    TInitialGrid* InitialGrid1 = nullptr;
    QAction* A_AddContact = nullptr;

protected:
    // For subclasses, which run FormCreate themselves once they are complete.
    TFmInitial(QWidget* parent, bool deferCreate);
    void FormCreate();

    IListForms* FormFactory = nullptr;
    IContactLists* Lists = nullptr;
    // Letters are acted on only while set: not during the first load or a rebuild.
    bool Ready = false;

private:
    void Build();
    void InitialClicked(QObject* Sender, const QString& Initial);
};

class TFmInitialCompany : public TFmInitial {
    Q_OBJECT
public:
    explicit TFmInitialCompany(QWidget* parent = nullptr);

    bool IsCompany() const override { return true; }
    void SelectInitial(const QString& Initial) override;
    void NewContact() override;
};

#pragma once
// The legacy edition's automation object on the bus: the same service,
// object and interface as the current edition's, for programs written for
// the legacy edition, over a book of the legacy layout. Its interface
// description is the current one made by the build with two differences
// (ids and the answer of CreateContact are 32-bit, type i; there is no
// DeleteAllContacts: a caller of it gets the bus's "no such method" error):
//
//   gdbus call --session --dest org.velmora.AddressBook --object-path /VuvevuZadudiri
//       --method org.velmora.IVuvevuZadudiri.CreateContact "Ann Lee"       ->  (0,)
//
// CreateContact answers 0 when the contact was made (GetContactID(0) then
// gives its id), 1 when the name is taken and 3 for any other failure.

#include "automation/ComVuvevuZadudiri.h"

// The legacy edition's version: the SourceVersion of its change logs, and
// what its About box shows.
inline const QString kLegacyChangeLogVersion = QStringLiteral("5.2.2");

class TVuvevuZadudiriLegacyBus : public TVuvevuZadudiriBusBase {
public:
    // The object's change logs name kLegacyChangeLogVersion.
    explicit TVuvevuZadudiriLegacyBus(TVuvevuZadudiri object, QObject* parent = nullptr);

    // 0 created (the cursor holds the new id alone), 1 the name is taken, 3 any other failure.
    int CreateContact(const QString& n);
    // Ids as the legacy layout keeps them.
    void ViewContact(int ID) { TVuvevuZadudiri::ViewContact(ID); }
    void QuickViewContact(int ID) { TVuvevuZadudiri::QuickViewContact(ID); }
    QString GetContactHTML(int ID) { return TVuvevuZadudiri::GetContactHTML(ID); }
    int GetContactID(int Idx);
    bool DeleteAllContacts() = delete;
};

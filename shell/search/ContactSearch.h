#pragma once
// What the search windows do with their hits, over the lists interface of the
// edition's data module; the searches themselves are the data module's
// (IContactSearches).
//
//   QString without;  QStringList names, emails;
//   HitEmails(hits, lists, without, names, emails);

#include "data/IntfContactSearches.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class IContactLists;

// A listed hit: the contact and the text its list shows.
struct TSearchHit {
    qint64 Id = 0;
    QString Text;
};
// The mail rule of the contact lists over hits: name and address of every
// contact with an address go to Names and Emails, the others' list texts
// (each followed by "; ") to NamesWithoutEmail; true when one was found.
bool HitEmails(const QList<TSearchHit>& Hits, IContactLists* Lists, QString& NamesWithoutEmail, QStringList& Names,
               QStringList& Emails);
// The plain-text lines of the contacts.
std::unique_ptr<QStringList> HitsAsText(const QList<TSearchHit>& Hits, IContactLists* Lists);

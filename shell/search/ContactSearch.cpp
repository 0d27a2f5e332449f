/*
 * Turns search hits into mail recipients or text lines by asking the contact lists for each id.
 * Results are appended, so the caller's lists keep what they held.
 */
#include "search/ContactSearch.h"

#include "data/IntfContactLists.h"

bool HitEmails(const QList<TSearchHit>& Hits, IContactLists* Lists, QString& NamesWithoutEmail, QStringList& Names,
               QStringList& Emails) {
    bool found = false;
    for (const TSearchHit& hit : Hits) {
        QString name, email;
        // Without Lists the address stays empty, and the hit counts as one without email.
        if (Lists) Lists->GetNameAndEmail(hit.Id, name, email);
        if (email.isEmpty()) {
            NamesWithoutEmail += hit.Text + QStringLiteral("; ");
            continue;
        }
        Names << name;
        Emails << email;
        found = true;
    }
    return found;
}

std::unique_ptr<QStringList> HitsAsText(const QList<TSearchHit>& Hits, IContactLists* Lists) {
    auto lines = std::make_unique<QStringList>();
    for (const TSearchHit& hit : Hits)
        if (Lists) *lines << Lists->GetContactText(hit.Id);
    return lines;
}

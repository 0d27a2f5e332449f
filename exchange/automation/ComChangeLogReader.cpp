#include "automation/ComChangeLogReader.h"

#include "automation/ComChangeLogXml.h"
#include "base/Clock.h"
#include "data/IntfChangeLog.h"

#include <algorithm>
#include <cmath>

namespace {

const QDate kOleEpoch(1899, 12, 30);
constexpr qint64 kMsecsPerDay = 86400000;

}  // namespace

QDateTime OleDateToDateTime(double oleDate) {
    const double days = std::trunc(oleDate);
    const qint64 msecs = std::llround(std::fabs(oleDate - days) * double(kMsecsPerDay));
    return QDateTime(kOleEpoch.addDays(qint64(days)), QTime(0, 0)).addMSecs(msecs);
}

double DateTimeToOleDate(const QDateTime& time) {
    const qint64 days = kOleEpoch.daysTo(time.date());
    const double fraction = double(time.time().msecsSinceStartOfDay()) / double(kMsecsPerDay);
    return days < 0 ? double(days) - fraction : double(days) + fraction;
}

TChangeLogReader::TChangeLogReader(IChangeLogReads& book, const QDateTime& anchor)
    : book_(book), anchor_(anchor.isValid() ? WholeSeconds(anchor) : OleDateToDateTime(0)) {}

bool TChangeLogReader::AnchorCountsChanges() const {
    return anchor_.isValid() && anchor_ > OleDateToDateTime(100.0);
}

void TChangeLogReader::ReadChanges() {
    if (!log_) throw EAppError(QStringLiteral("The change reader has no change log to write into."));
    if (AnchorCountsChanges()) ReadDeletions();
    ReadCreated();
    ReadChanged();
    if (AnchorCountsChanges()) ReadLostFields();
}

void TChangeLogReader::ReadDeletions() {
    const QList<qint64> ids = book_.DeletedContactsSince(anchor_);
    if (ids.isEmpty()) return;
    log_->OpenDeleteList();
    for (qint64 id : ids) log_->AddDeletedContact(QString::number(id));
}

// Writes each contact as one contact entry of the list that openList opens
// (when there is at least one): the six row properties, the current fields
// and the fields it lost that it does not have again.
void TChangeLogReader::WriteContacts(void (TChangeLogXml::*openList)(), const QList<TLoggedContact>& contacts) {
    if (contacts.isEmpty()) return;
    (log_->*openList)();
    for (const TLoggedContact& c : contacts) {
        log_->AddContact(QString::number(c.Id), c.IsCompany);
        log_->AddField(QString(), QStringLiteral("FullName"), c.FullName);
        log_->AddField(QString(), QStringLiteral("Surname"), c.Surname);
        log_->AddField(QString(), QStringLiteral("GivenName"), c.GivenName);
        log_->AddField(QString(), QStringLiteral("MidName"), c.MidName);
        log_->AddField(QString(), QStringLiteral("Title"), c.Title);
        log_->AddField(QString(), QStringLiteral("Notes"), c.Notes);
        for (const TLoggedField& field : c.Fields) log_->AddField(field.Section, field.Name, field.Value);
        for (const TLoggedField& gone : c.Lost) {
            // A field removed and added again under the same names is no loss.
            const bool back = std::any_of(c.Fields.cbegin(), c.Fields.cend(), [&](const TLoggedField& f) {
                return f.Section == gone.Section && f.Name == gone.Name;
            });
            if (!back) log_->AddField(gone.Section, gone.Name, QString());
        }
    }
}

void TChangeLogReader::ReadCreated() {
    WriteContacts(&TChangeLogXml::OpenNewList, book_.CreatedContactsSince(anchor_));
}

void TChangeLogReader::ReadChanged() {
    WriteContacts(&TChangeLogXml::OpenUpdateList, book_.ChangedContactsSince(anchor_));
}

void TChangeLogReader::ReadLostFields() {
    WriteContacts(&TChangeLogXml::OpenUpdateList, book_.ContactsWithLostFieldsSince(anchor_));
}

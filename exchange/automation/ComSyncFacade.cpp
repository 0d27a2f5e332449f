/*
 * Turns the local changes since an anchor into a change log, as a document, markup or file, and
 * passes incoming logs to one TSyncUpdater that keeps the answers for the getters.
 */
#include "automation/ComSyncFacade.h"

#include "automation/ComChangeLogReader.h"
#include "automation/ComChangeLogXml.h"
#include "data/IntfSyncWrites.h"
#include "settings/GlobalVar.h"

TSyncFacade::TSyncFacade(ISyncWrites& writes) : updater_(writes) {}

std::unique_ptr<TChangeLogXml> TSyncFacade::MakeChangeLog(IChangeLogReads& book, const QDateTime& lastAnchor,
                                                         const QString& sourceVersion) {
    auto log = std::make_unique<TChangeLogXml>(sourceVersion.isEmpty() ? TStationSettings::GetProgramVersion()
                                                                       : sourceVersion);
    log->InitDocument(TChangeLogXml::FormatAnchor(lastAnchor));
    TChangeLogReader reader(book, lastAnchor);
    // The reader gets a bare pointer while the log stays owned here. Returning the unique_ptr
    // moves the ownership but not the document, so the pointer holds until the reader is gone.
    reader.SetChangeLogXml(log.get());
    reader.ReadChanges();
    return log;
}

QString TSyncFacade::GetChangeLogXML(IChangeLogReads& book, const QDateTime& lastAnchor,
                                     const QString& sourceVersion) {
    return MakeChangeLog(book, lastAnchor, sourceVersion)->RootMarkup();
}

void TSyncFacade::SaveChangeLogToFile(IChangeLogReads& book, const QString& fileName, const QDateTime& lastAnchor,
                                      const QString& sourceVersion) {
    MakeChangeLog(book, lastAnchor, sourceVersion)->SaveToFile(fileName);
}

void TSyncFacade::ClearDeleteLog(ISyncWrites& writes) { writes.ClearDeletionLogs(); }

// The list returned is the updater's own, cleared at the start of the next run, so a caller that
// needs it longer must copy it.
const QStringList& TSyncFacade::UpdateWithChangeLog(const TXmlDocument& document) {
    updater_.ApplyChanges(document);
    return updater_.NewIdPairs();
}

const QStringList& TSyncFacade::UpdateWithChangeLogFile(const QString& fileName) {
    // Parsing comes first, so a file that does not parse raises before the updater clears its
    // pairs or writes.
    return UpdateWithChangeLog(TXmlDocument::ParseFile(fileName));
}

const QStringList& TSyncFacade::UpdateWithChangeLogXML(const QString& xmlText) {
    return UpdateWithChangeLog(TXmlDocument::Parse(xmlText));
}

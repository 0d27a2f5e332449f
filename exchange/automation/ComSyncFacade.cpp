#include "automation/ComSyncFacade.h"

#include "automation/ComChangeLogReader.h"
#include "automation/ComChangeLogXml.h"
#include "data/DmG.h"
#include "settings/GlobalVar.h"

TSyncFacade::TSyncFacade(TGDm& dm) : dm_(dm), updater_(dm) {}

std::unique_ptr<TChangeLogXml> TSyncFacade::MakeChangeLog(TGDm& dm, const QDateTime& lastAnchor) {
    auto log = std::make_unique<TChangeLogXml>(TStationSettings::GetProgramVersion());
    log->InitDocument(TChangeLogXml::FormatAnchor(lastAnchor));
    TChangeLogReader reader(dm, lastAnchor);
    reader.SetChangeLogXml(log.get());
    reader.ReadChanges();
    return log;
}

QString TSyncFacade::GetChangeLogXML(TGDm& dm, const QDateTime& lastAnchor) {
    return MakeChangeLog(dm, lastAnchor)->RootMarkup();
}

void TSyncFacade::SaveChangeLogToFile(TGDm& dm, const QString& fileName, const QDateTime& lastAnchor) {
    MakeChangeLog(dm, lastAnchor)->SaveToFile(fileName);
}

void TSyncFacade::ClearDeleteLog(TGDm& dm) { dm.ClearDeletionLogs(); }

const QStringList& TSyncFacade::UpdateWithChangeLog(const TXmlDocument& document) {
    updater_.ApplyChanges(document);
    return updater_.NewIdPairs();
}

const QStringList& TSyncFacade::UpdateWithChangeLogFile(const QString& fileName) {
    return UpdateWithChangeLog(TXmlDocument::ParseFile(fileName));
}

const QStringList& TSyncFacade::UpdateWithChangeLogXML(const QString& xmlText) {
    return UpdateWithChangeLog(TXmlDocument::Parse(xmlText));
}

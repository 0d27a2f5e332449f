#pragma once
// The main window's commands on the program and its surroundings: category
// trees to and from category XML files, translation packs, the
// synchronisation client, the hand-over to the companion program, a new
// address book and the product's web pages. The main window makes one and
// keeps it as a child.
//
//   new TProgramCommands(main);

#include <QObject>
#include <QString>
#include <QStringList>

class TFmMain;
class TGDm;

class TProgramCommands : public QObject {
    Q_OBJECT
public:
    explicit TProgramCommands(TFmMain& Main);

    // The data module the category files and settings packs read and write
    // through; unset, those commands do nothing.
    void SetDataModule(TGDm* DataModule) { this->DataModule = DataModule; }

    void ExportCategories(bool IsCompany);
    void ImportCategories();
    void ApplyTranslationPatch();
    void StartSyncClient();
    void SwitchToPellmark();
    void CreateAddressBook();
    void OpenPage(const QString& Url);

    // The companion program and the arguments it is started with.
    QString PellmarkProgram() const;
    QStringList PellmarkArguments() const;

    static inline const QString kHomepage = QStringLiteral("https://www.velmora.org/");
    static inline const QString kDownloadPage = QStringLiteral("https://www.velmora.org/download/");
    static inline const QString kDonationPage = QStringLiteral("https://www.velmora.org/donate/");

private:
    TFmMain& Main;
    TGDm* DataModule = nullptr;
};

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

#include <functional>

class IMainWindow;
class IContactSink;

class TProgramCommands : public QObject {
    Q_OBJECT
public:
    explicit TProgramCommands(IMainWindow& Main);

    // The book's contact sink the category files and settings packs read and
    // write through; unset, those commands do nothing.
    void SetContactSink(IContactSink* Sink) { this->Sink = Sink; }

    // Makes a new address book (the working-directory dialog on its
    // "create" option); handed over by the start-up, unset nothing is made.
    void SetAddressBookMaker(std::function<void()> Maker) { AddressBookMaker = std::move(Maker); }
    // Whether exported category files give the categories' ids (the edition's form).
    void SetCategoryIds(bool Ids) { CategoryIds = Ids; }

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
    IMainWindow& Main;
    IContactSink* Sink = nullptr;
    std::function<void()> AddressBookMaker;
    bool CategoryIds = true;
};

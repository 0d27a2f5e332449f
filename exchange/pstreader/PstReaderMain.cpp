// VelmoraPstReader FILE: reads the contacts folders of an Outlook data file
// (.pst) with libpst and writes them to standard output as the program reads
// them back (OutlookItems.h). It runs as a process of its own, so that a
// damaged file that brings libpst down ends this reader and nothing else.
//
// Exit codes: 0 the folders were written; 2 the file is no Outlook data file
// libpst can open; 64 wrong arguments. A signal: libpst failed on the file.

#include "outlook/OutlookItems.h"

#include <QDataStream>
#include <QFile>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libpst/libpst.h>
}

namespace {

// libpst's structures are packed: every field is copied out of its place
// byte by byte (and back, where libpst changed the copy), never read there.
template <class T>
T Load(const void* Base, size_t Offset) {
    T value;
    std::memcpy(&value, static_cast<const char*>(Base) + Offset, sizeof value);
    return value;
}
template <class T>
void Store(void* Base, size_t Offset, const T& Value) {
    std::memcpy(static_cast<char*>(Base) + Offset, &Value, sizeof Value);
}
#define PST_GET(Type, Object, Struct, Field) Load<Type>(Object, offsetof(Struct, Field))

// A text field of Item (or of a part of it at Base), in UTF-8 from here on.
QString Text(pst_item* Item, void* Base, size_t Offset) {
    pst_string value = Load<pst_string>(Base, Offset);
    if (!value.str) return {};
    pst_convert_utf8(Item, &value);
    Store(Base, Offset, value);   // libpst frees what the item holds
    const char* text = value.str;  // by value: a reference to the packed field would be misaligned
    return QString::fromUtf8(text);
}

// Days from 1899-12-30; 0 for none.
double OleDays(const FILETIME* Time) {
    if (!Time) return 0;
    const FILETIME time = Load<FILETIME>(Time, 0);
    const quint64 ticks = (quint64(quint32(time.dwHighDateTime)) << 32) | quint32(time.dwLowDateTime);
    return double(ticks) / 864000000000.0 - 109205.0;
}

struct TContactText {
    const char* Name;
    size_t Offset;
};
#define CONTACT_TEXT(Name, Field) {Name, offsetof(pst_item_contact, Field)}

// Outlook's property names and the fields libpst reads them into.
const TContactText kContactTexts[] = {
    CONTACT_TEXT("FullName", fullname),
    CONTACT_TEXT("FirstName", first_name),
    CONTACT_TEXT("LastName", surname),
    CONTACT_TEXT("MiddleName", middle_name),
    CONTACT_TEXT("Title", display_name_prefix),
    CONTACT_TEXT("Suffix", suffix),
    CONTACT_TEXT("CompanyName", company_name),
    CONTACT_TEXT("Department", department),
    CONTACT_TEXT("JobTitle", job_title),
    CONTACT_TEXT("Profession", profession),
    CONTACT_TEXT("OfficeLocation", office_loc),
    CONTACT_TEXT("ManagerName", manager_name),
    CONTACT_TEXT("AssistantName", assistant_name),
    CONTACT_TEXT("AssistantTelephoneNumber", assistant_phone),
    CONTACT_TEXT("NickName", nickname),
    CONTACT_TEXT("Spouse", spouse_name),
    CONTACT_TEXT("Hobby", hobbies),
    CONTACT_TEXT("Language", language),
    CONTACT_TEXT("Account", account_name),
    CONTACT_TEXT("BillingInformation", billing_information),
    CONTACT_TEXT("Mileage", mileage),
    CONTACT_TEXT("CustomerID", customer_id),
    CONTACT_TEXT("GovernmentIDNumber", gov_id),
    CONTACT_TEXT("OrganizationalIDNumber", org_id),
    CONTACT_TEXT("ComputerNetworkName", computer_name),
    CONTACT_TEXT("FTPSite", ftp_site),
    CONTACT_TEXT("InternetFreeBusyAddress", free_busy_address),
    CONTACT_TEXT("Email1Address", address1),
    CONTACT_TEXT("Email1AddressType", address1_transport),
    CONTACT_TEXT("Email2Address", address2),
    CONTACT_TEXT("Email2AddressType", address2_transport),
    CONTACT_TEXT("Email3Address", address3),
    CONTACT_TEXT("Email3AddressType", address3_transport),
    CONTACT_TEXT("BusinessTelephoneNumber", business_phone),
    CONTACT_TEXT("Business2TelephoneNumber", business_phone2),
    CONTACT_TEXT("BusinessFaxNumber", business_fax),
    CONTACT_TEXT("BusinessHomePage", business_homepage),
    CONTACT_TEXT("BusinessAddress", business_address),
    CONTACT_TEXT("BusinessAddressStreet", business_street),
    CONTACT_TEXT("BusinessAddressCity", business_city),
    CONTACT_TEXT("BusinessAddressState", business_state),
    CONTACT_TEXT("BusinessAddressPostalCode", business_postal_code),
    CONTACT_TEXT("BusinessAddressCountry", business_country),
    CONTACT_TEXT("BusinessAddressPostOfficeBox", business_po_box),
    CONTACT_TEXT("CallbackTelephoneNumber", callback_phone),
    CONTACT_TEXT("CarTelephoneNumber", car_phone),
    CONTACT_TEXT("CompanyMainTelephoneNumber", company_main_phone),
    CONTACT_TEXT("HomeTelephoneNumber", home_phone),
    CONTACT_TEXT("Home2TelephoneNumber", home_phone2),
    CONTACT_TEXT("HomeFaxNumber", home_fax),
    CONTACT_TEXT("HomeAddress", home_address),
    CONTACT_TEXT("HomeAddressStreet", home_street),
    CONTACT_TEXT("HomeAddressCity", home_city),
    CONTACT_TEXT("HomeAddressState", home_state),
    CONTACT_TEXT("HomeAddressPostalCode", home_postal_code),
    CONTACT_TEXT("HomeAddressCountry", home_country),
    CONTACT_TEXT("HomeAddressPostOfficeBox", home_po_box),
    CONTACT_TEXT("OtherAddress", other_address),
    CONTACT_TEXT("OtherAddressStreet", other_street),
    CONTACT_TEXT("OtherAddressCity", other_city),
    CONTACT_TEXT("OtherAddressState", other_state),
    CONTACT_TEXT("OtherAddressPostalCode", other_postal_code),
    CONTACT_TEXT("OtherAddressCountry", other_country),
    CONTACT_TEXT("OtherAddressPostOfficeBox", other_po_box),
    CONTACT_TEXT("OtherTelephoneNumber", other_phone),
    CONTACT_TEXT("ISDNNumber", isdn_phone),
    CONTACT_TEXT("MobileTelephoneNumber", mobile_phone),
    CONTACT_TEXT("PagerNumber", pager_phone),
    CONTACT_TEXT("PersonalHomePage", personal_homepage),
    CONTACT_TEXT("PrimaryTelephoneNumber", primary_phone),
    CONTACT_TEXT("RadioTelephoneNumber", radio_phone),
    CONTACT_TEXT("TelexNumber", telex),
    CONTACT_TEXT("TTYTDDTelephoneNumber", ttytdd_phone),
    CONTACT_TEXT("MailingAddressStreet", work_address_street),
    CONTACT_TEXT("MailingAddressCity", work_address_city),
    CONTACT_TEXT("MailingAddressState", work_address_state),
    CONTACT_TEXT("MailingAddressPostalCode", work_address_postalcode),
    CONTACT_TEXT("MailingAddressCountry", work_address_country),
    CONTACT_TEXT("MailingAddressPostOfficeBox", work_address_postofficebox),
};

TOutlookAttachment ReadAttachment(pst_file* File, pst_item* Item, pst_item_attach* Attach) {
    TOutlookAttachment out;
    // An attachment shown nowhere in the body (-1) is at position 0 for Outlook.
    const int32_t position = PST_GET(int32_t, Attach, pst_item_attach, position);
    out.Position = position < 0 ? 0 : position;
    const pst_string second = PST_GET(pst_string, Attach, pst_item_attach, filename2);
    out.FileName = Text(Item, Attach, second.str ? offsetof(pst_item_attach, filename2) : offsetof(pst_item_attach, filename1));
    const pst_binary data = PST_GET(pst_binary, Attach, pst_item_attach, data);
    if (data.data) {
        out.Bytes = QByteArray(data.data, qsizetype(data.size));
    } else {
        pst_binary loaded = pst_attach_to_mem(File, Attach);
        if (loaded.data) out.Bytes = QByteArray(loaded.data, qsizetype(loaded.size));
        free(loaded.data);
    }
    return out;
}

TOutlookItem ReadItem(pst_file* File, pst_item* Item) {
    TOutlookItem out;
    auto* contact = PST_GET(pst_item_contact*, Item, pst_item, contact);
    out.IsContact = PST_GET(int, Item, pst_item, type) == PST_TYPE_CONTACT && contact;
    if (!out.IsContact) return out;
    for (const TContactText& text : kContactTexts)
        if (const QString value = Text(Item, contact, text.Offset); !value.isEmpty())
            out.Texts.insert(QString::fromLatin1(text.Name), value);
    if (const QString body = Text(Item, Item, offsetof(pst_item, body)); !body.isEmpty())
        out.Texts.insert(QStringLiteral("Body"), body);
    // Outlook keeps a contact's categories in the named property "Keywords";
    // libpst hands named properties over as extra fields.
    for (auto* f = PST_GET(pst_item_extra_field*, Item, pst_item, extra_fields); f;
         f = PST_GET(pst_item_extra_field*, f, pst_item_extra_field, next)) {
        const char* name = PST_GET(char*, f, pst_item_extra_field, field_name);
        const char* value = PST_GET(char*, f, pst_item_extra_field, value);
        if (name && value && std::strcmp(name, "Keywords") == 0)
            out.Texts.insert(QStringLiteral("Categories"), QString::fromUtf8(value));
    }
    if (const double d = OleDays(PST_GET(FILETIME*, contact, pst_item_contact, birthday)); d != 0)
        out.Dates.insert(QStringLiteral("Birthday"), d);
    if (const double d = OleDays(PST_GET(FILETIME*, contact, pst_item_contact, wedding_anniversary)); d != 0)
        out.Dates.insert(QStringLiteral("Anniversary"), d);
    out.Gender = PST_GET(int16_t, contact, pst_item_contact, gender);
    for (auto* a = PST_GET(pst_item_attach*, Item, pst_item, attach); a;
         a = PST_GET(pst_item_attach*, a, pst_item_attach, next)) {
        const TOutlookAttachment attachment = ReadAttachment(File, Item, a);
        if (attachment.FileName == u"ContactPicture.jpg") out.HasPicture = true;
        out.Attachments << attachment;
    }
    return out;
}

// Contacts folders found below Node join Into; the items of a contacts folder
// are its own.
void Walk(pst_file* File, pst_desc_tree* Node, TOutlookFolder& Into, bool InContacts) {
    for (; Node; Node = PST_GET(pst_desc_tree*, Node, pst_desc_tree, next)) {
        pst_item* item = pst_parse_item(File, Node, nullptr);
        if (!item) continue;
        pst_desc_tree* child = PST_GET(pst_desc_tree*, Node, pst_desc_tree, child);
        if (PST_GET(pst_item_folder*, item, pst_item, folder)) {
            if (PST_GET(int, item, pst_item, type) == PST_TYPE_CONTACT) {
                TOutlookFolder folder;
                folder.Name = Text(item, item, offsetof(pst_item, file_as));
                Walk(File, child, folder, true);
                Into.Folders << folder;
            } else {
                Walk(File, child, Into, false);
            }
        } else if (InContacts) {
            Into.Items << ReadItem(File, item);
        }
        pst_freeItem(item);
    }
}

// A root without items whose folders are the file's contacts folders; false
// when libpst cannot open the file as an Outlook data file.
bool ReadContactsFolders(const char* FileName, TOutlookFolder& Root) {
    pst_file file;
    if (pst_open(&file, FileName, "windows-1252") != 0) return false;
    bool read = false;
    if (pst_load_index(&file) == 0) {
        pst_load_extended_attributes(&file);
        pst_desc_tree* head = PST_GET(pst_desc_tree*, &file, pst_file, d_head);
        if (pst_item* top = pst_parse_item(&file, head, nullptr)) {
            pst_desc_tree* folders = pst_getTopOfFolders(&file, top);
            pst_freeItem(top);
            if (folders) {
                Walk(&file, PST_GET(pst_desc_tree*, folders, pst_desc_tree, child), Root, false);
                read = true;
            }
        }
    }
    pst_close(&file);
    return read;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s FILE.pst\n", argv[0]);
        return 64;
    }
    TOutlookFolder root;
    if (!ReadContactsFolders(argv[1], root)) return 2;
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly)) return 1;
    QDataStream stream(&out);
    stream.setVersion(QDataStream::Qt_6_0);
    stream << kOutlookStreamHead << root << kOutlookStreamTail;
    return stream.status() == QDataStream::Ok && out.flush() ? 0 : 1;
}

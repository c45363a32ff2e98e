/*
 * Maps the header of a CSV address book to column meanings once, then builds an entry from a
 * record by those meanings. A header name is tried against the export's own captions, a table of
 * English names, the numbered pattern and last the localized words; the first match decides.
 * entryOf leaves columns_ as it is and works in passes over one EntryBuilder: exact fields first,
 * then phone types, then the rest, since later steps depend on what earlier ones found. The
 * functions at the end go the other way, writing a header and entries as CSV bytes.
 */
#include "core/contacts/csvmapping.h"

#include "core/contacts/csvsyntax.h"
#include "core/contacts/entrybuilder.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace qel {

// What one header column means. How group is read depends on kind: for the address kinds it names
// the address the part belongs to, for PhoneType and PhoneValue it is the number that joins the
// two, so "Phone 2 - Type" and "Phone 2 - Value" meet under 2.
struct CsvColumns::Column {
    enum Kind {
        // No rule recognised the name. A non-empty value below such a column makes entryOf put the
        // column's name in notImported.
        Unknown,
        // Recognised, but of no use to an entry, such as the type beside a numbered e-mail. Its
        // values are dropped without a word, and knowsAny still counts the column as known.
        Ignored,
        // The value goes unchanged into the one entry field named by field, in a pass of its own
        // before the other kinds are looked at.
        Exact,
        Middle,
        FullName,
        Notes,
        Email,
        Street,
        City,
        State,
        Zip,
        Country,
        Phone,
        PhoneType,
        PhoneValue,
        Formatted,  // an address written whole, used when its parts are empty
        Company,
        JobTitle
    };
    Kind kind = Unknown;
    QString name;
    Field field = Field::FirstName;  // Exact
    int group = 0;  // address group, or the number of a numbered pair
    QString code;  // Phone
    bool fax = false;  // Phone
    bool preferred = false;  // Phone: the one that takes box 1
    bool mayBeFormatted = false;  // Street: "Home Address", which is whole when "Home Street" is there
};

namespace {

using Column = CsvColumns::Column;

// Address groups, in the order one is chosen for the address fields.
enum {
    kHome = 0,
    kPlain = 1,
    kBusiness = 2,
    kOther = 3,
    // Added to the number in the header, so "Address 1 - City" gets group 11. This keeps numbered
    // addresses clear of groups 0 to 3 and sorts them behind those in the address map.
    kNumbered = 10
};

// One row of the English table. The name has to match the whole trimmed header, in either case, so
// each spelling needs its own row. columnNamed reads type only for Phone rows; the other rows
// carry kUntypedPhone as a filler.
struct NamedColumn {
    const char* name;
    Column::Kind kind;
    int group;  // address group; for Exact: 0 first name, 1 last name
    int type;  // Phone: the option index of its phone type, or kUntypedPhone
    bool fax;  // Phone: no number to dial
};

// The names other address books export, and what each feeds.
const NamedColumn kNamedColumns[] = {
    {"Given Name", Column::Exact, 0, kUntypedPhone, false},
    {"First", Column::Exact, 0, kUntypedPhone, false},
    {"Family Name", Column::Exact, 1, kUntypedPhone, false},
    {"Surname", Column::Exact, 1, kUntypedPhone, false},
    {"Last", Column::Exact, 1, kUntypedPhone, false},
    {"Middle Name", Column::Middle, 0, kUntypedPhone, false},
    {"Additional Name", Column::Middle, 0, kUntypedPhone, false},
    {"Name", Column::FullName, 0, kUntypedPhone, false},
    {"Display Name", Column::FullName, 0, kUntypedPhone, false},
    {"Full Name", Column::FullName, 0, kUntypedPhone, false},
    {"Notes", Column::Notes, 0, kUntypedPhone, false},
    {"Note", Column::Notes, 0, kUntypedPhone, false},
    {"Memo", Column::Notes, 0, kUntypedPhone, false},
    {"Comments", Column::Notes, 0, kUntypedPhone, false},
    {"E-mail Address", Column::Email, 0, kUntypedPhone, false},
    {"E-mail", Column::Email, 0, kUntypedPhone, false},
    {"Email", Column::Email, 0, kUntypedPhone, false},
    {"Email Address", Column::Email, 0, kUntypedPhone, false},
    {"E-mail 2 Address", Column::Email, 0, kUntypedPhone, false},
    {"E-mail 3 Address", Column::Email, 0, kUntypedPhone, false},
    {"Primary Email", Column::Email, 0, kUntypedPhone, false},
    {"Secondary Email", Column::Email, 0, kUntypedPhone, false},
    {"Home Street", Column::Street, kHome, kUntypedPhone, false},
    {"Home Street 2", Column::Street, kHome, kUntypedPhone, false},
    {"Home Street 3", Column::Street, kHome, kUntypedPhone, false},
    {"Home Address", Column::Street, kHome, kUntypedPhone, false},
    {"Home Address 2", Column::Street, kHome, kUntypedPhone, false},
    {"Home Address2", Column::Street, kHome, kUntypedPhone, false},
    {"Home City", Column::City, kHome, kUntypedPhone, false},
    {"Home State", Column::State, kHome, kUntypedPhone, false},
    {"Home Postal Code", Column::Zip, kHome, kUntypedPhone, false},
    {"Home ZipCode", Column::Zip, kHome, kUntypedPhone, false},
    {"Home ZIP", Column::Zip, kHome, kUntypedPhone, false},
    {"Home Country/Region", Column::Country, kHome, kUntypedPhone, false},
    {"Home Country", Column::Country, kHome, kUntypedPhone, false},
    {"Address", Column::Street, kPlain, kUntypedPhone, false},
    {"Street", Column::Street, kPlain, kUntypedPhone, false},
    {"Street Address", Column::Street, kPlain, kUntypedPhone, false},
    {"City", Column::City, kPlain, kUntypedPhone, false},
    {"State", Column::State, kPlain, kUntypedPhone, false},
    {"Region", Column::State, kPlain, kUntypedPhone, false},
    {"Province", Column::State, kPlain, kUntypedPhone, false},
    {"ZIP Code", Column::Zip, kPlain, kUntypedPhone, false},
    {"ZIP", Column::Zip, kPlain, kUntypedPhone, false},
    {"Postal Code", Column::Zip, kPlain, kUntypedPhone, false},
    {"Postcode", Column::Zip, kPlain, kUntypedPhone, false},
    {"Country", Column::Country, kPlain, kUntypedPhone, false},
    {"Business Street", Column::Street, kBusiness, kUntypedPhone, false},
    {"Business Street 2", Column::Street, kBusiness, kUntypedPhone, false},
    {"Business Street 3", Column::Street, kBusiness, kUntypedPhone, false},
    {"Work Address", Column::Street, kBusiness, kUntypedPhone, false},
    {"Work Address 2", Column::Street, kBusiness, kUntypedPhone, false},
    {"Work Address2", Column::Street, kBusiness, kUntypedPhone, false},
    {"Business Address", Column::Street, kBusiness, kUntypedPhone, false},
    {"Other Address", Column::Street, kOther, kUntypedPhone, false},
    {"Business City", Column::City, kBusiness, kUntypedPhone, false},
    {"Work City", Column::City, kBusiness, kUntypedPhone, false},
    {"Business State", Column::State, kBusiness, kUntypedPhone, false},
    {"Work State", Column::State, kBusiness, kUntypedPhone, false},
    {"Business Postal Code", Column::Zip, kBusiness, kUntypedPhone, false},
    {"Work ZipCode", Column::Zip, kBusiness, kUntypedPhone, false},
    {"Work ZIP", Column::Zip, kBusiness, kUntypedPhone, false},
    {"Business Country/Region", Column::Country, kBusiness, kUntypedPhone, false},
    {"Work Country", Column::Country, kBusiness, kUntypedPhone, false},
    {"Other Street", Column::Street, kOther, kUntypedPhone, false},
    {"Other Street 2", Column::Street, kOther, kUntypedPhone, false},
    {"Other Street 3", Column::Street, kOther, kUntypedPhone, false},
    {"Other City", Column::City, kOther, kUntypedPhone, false},
    {"Other State", Column::State, kOther, kUntypedPhone, false},
    {"Other Postal Code", Column::Zip, kOther, kUntypedPhone, false},
    {"Other Country/Region", Column::Country, kOther, kUntypedPhone, false},
    {"Home Phone", Column::Phone, 0, kHomePhone, false},
    {"Home Phone 2", Column::Phone, 0, kHomePhone, false},
    {"Business Phone", Column::Phone, 0, kWorkPhone, false},
    {"Business Phone 2", Column::Phone, 0, kWorkPhone, false},
    {"Work Phone", Column::Phone, 0, kWorkPhone, false},
    {"Company Main Phone", Column::Phone, 0, kWorkPhone, false},
    {"Mobile Phone", Column::Phone, 0, kPagerPhone, false},
    {"Mobile Number", Column::Phone, 0, kPagerPhone, false},
    {"Mobile", Column::Phone, 0, kPagerPhone, false},
    {"Cell Phone", Column::Phone, 0, kPagerPhone, false},
    {"Pager", Column::Phone, 0, kPagerPhone, false},
    {"Pager Number", Column::Phone, 0, kPagerPhone, false},
    {"Other Phone", Column::Phone, 0, kUntypedPhone, false},
    {"Primary Phone", Column::Phone, 0, kUntypedPhone, false},
    {"Phone", Column::Phone, 0, kUntypedPhone, false},
    {"Telephone", Column::Phone, 0, kUntypedPhone, false},
    {"Phone Number", Column::Phone, 0, kUntypedPhone, false},
    {"Car Phone", Column::Phone, 0, kUntypedPhone, false},
    {"Assistant's Phone", Column::Phone, 0, kUntypedPhone, false},
    {"Callback", Column::Phone, 0, kUntypedPhone, false},
    {"Radio Phone", Column::Phone, 0, kUntypedPhone, false},
    {"Home Fax", Column::Phone, 0, kUntypedPhone, true},
    {"Business Fax", Column::Phone, 0, kUntypedPhone, true},
    {"Work Fax", Column::Phone, 0, kUntypedPhone, true},
    {"Other Fax", Column::Phone, 0, kUntypedPhone, true},
    {"Fax", Column::Phone, 0, kUntypedPhone, true},
    {"Fax Number", Column::Phone, 0, kUntypedPhone, true},
    {"Company", Column::Company, 0, kUntypedPhone, false},
    {"Organization", Column::Company, 0, kUntypedPhone, false},
    {"Organisation", Column::Company, 0, kUntypedPhone, false},
    {"Organization 1 - Name", Column::Company, 0, kUntypedPhone, false},
    {"Job Title", Column::JobTitle, 0, kUntypedPhone, false},
    {"Organization 1 - Title", Column::JobTitle, 0, kUntypedPhone, false},
};

// Header names of address books in German, French, Spanish, Italian, Dutch
// and Portuguese, folded: lower case, no accents, ß as ss, every other
// character a space between words.
QString folded(const QString& name)
{
    // Gives the form in which the word lists of localizedColumn are written. "E-Mail-Adresse"
    // becomes "e mail adresse" and "Prénom" becomes "prenom"; a list word with a capital, an
    // accent or a hyphen could not match.
    QString out;
    // Form KD splits an accented letter into its base letter and a combining mark, so skipping the
    // marks below is enough to remove the accent.
    const QString decomposed = name.normalized(QString::NormalizationForm_KD);
    for (const QChar c : decomposed) {
        if (c.isMark())
            continue;
        // ß has no decomposition and counts as a letter, so it has to be caught before the letter
        // test, or "Straße" would not become "strasse".
        if (c == QChar(0x00DF))
            out += QLatin1String("ss");
        else if (c.isLetterOrNumber())
            out += c.toLower();
        else
            out += QLatin1Char(' ');
    }
    // Runs of spaces left by punctuation shrink to one and the ends are trimmed: "Tel. (privat)"
    // comes out as "tel privat".
    return out.simplified();
}

// Compares the whole string, not a part of it. The list words are read as Latin-1, which the
// folded, accent-free spellings fit.
bool isOneOf(const QString& word, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (word == QLatin1String(w))
            return true;
    return false;
}

// Matches complete words, which short ones need: "tel" must not be found in "titel", nor "land" in
// "bundesland", which is a state here and not a country.
bool hasWord(const QStringList& words, std::initializer_list<const char*> wanted)
{
    for (const QString& w : words)
        if (isOneOf(w, wanted))
            return true;
    return false;
}

// Looks inside the name with its spaces removed. This finds stems within compounds, such as
// "mobil" in "mobiltelefon", and terms written in several words, such as "codepostal" in "code
// postal".
bool hasPart(const QString& compact, std::initializer_list<const char*> parts)
{
    for (const char* p : parts)
        if (compact.contains(QLatin1String(p)))
            return true;
    return false;
}

// What a localized header name feeds: whole names first, then words in it
// (an e-mail column before an address one: "E-Mail-Adresse").
Column localizedColumn(const QString& header)
{
    // Three forms of the header are used: the folded name for whole matches, its words, and the
    // words run together. The tests are ordered from narrow to broad and return at the first hit,
    // so moving one can change what a header feeds.
    Column c;
    c.name = header;
    const QString name = folded(header);
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString compact = QString(name).remove(QLatin1Char(' '));
    // Whole names come before the word tests because their words can mean something else there:
    // "weitere Vornamen" holds "weitere", which further down marks the other address.
    if (isOneOf(name, {"vorname", "prenom", "nombre", "nome", "voornaam", "primeiro nome"})) {
        c.kind = Column::Exact;
        c.field = Field::FirstName;
        return c;
    }
    if (isOneOf(name,
                {"nachname", "familienname", "nom", "nom de famille", "apellidos", "apellido", "cognome", "achternaam",
                 "sobrenome", "apelido", "ultimo nome"})) {
        c.kind = Column::Exact;
        c.field = Field::LastName;
        return c;
    }
    if (isOneOf(name,
                {"weitere vornamen", "zweiter vorname", "deuxieme prenom", "autres prenoms", "segundo nombre",
                 "secondo nome", "middelste naam", "tweede voornaam", "tussenvoegsel", "segundo nome",
                 "nome do meio"})) {
        c.kind = Column::Middle;
        return c;
    }
    if (isOneOf(name,
                {"anzeigename", "name", "vollstandiger name", "nom complet", "nom a afficher", "nom affiche",
                 "nombre completo", "nombre para mostrar", "nome completo", "nome visualizzato",
                 "nome di visualizzazione", "weergavenaam", "volledige naam", "naam", "nome de exibicao"})) {
        c.kind = Column::FullName;
        return c;
    }
    if (isOneOf(name,
                {"notizen", "notiz", "anmerkungen", "bemerkungen", "kommentar", "notes", "remarques", "commentaires",
                 "notas", "comentarios", "observaciones", "note", "commenti", "annotazioni", "notities", "opmerkingen",
                 "observacoes"})) {
        c.kind = Column::Notes;
        return c;
    }
    if (isOneOf(name,
                {"firma", "unternehmen", "organisation", "societe", "entreprise", "empresa", "compania", "organizacion",
                 "societa", "azienda", "organizzazione", "bedrijf", "organisatie", "organizacao"})) {
        c.kind = Column::Company;
        return c;
    }
    if (isOneOf(name,
                {"position", "arbeitstitel", "berufsbezeichnung", "fonction", "poste", "titre du poste", "cargo",
                 "puesto", "posizione", "qualifica", "titolo professionale", "functie", "functietitel"})) {
        c.kind = Column::JobTitle;
        return c;
    }
    // The place words are worked out once and serve both phones and addresses. When a header holds
    // words of more than one place, home wins over work and work over other.
    const bool home = hasWord(words,
                              {"privat", "prive", "personnel", "domicile", "maison", "casa", "particular", "personal",
                               "thuis", "residencial", "residencia", "ab", "abitazione"});
    const bool work = hasWord(words,
                              {"geschaftlich", "dienstlich", "buro", "bureau", "professionnel", "travail", "trabajo",
                               "oficina", "lavoro", "ufficio", "uff", "werk", "zakelijk", "trabalho", "comercial"});
    const bool other = hasWord(
        words, {"weitere", "andere", "autre", "otro", "otra", "altro", "altra", "overig", "ander", "outro", "outra"});
    // The hyphen of "E-Mail" was folded to a space, so the test for "email" needs the compact
    // form. Returning here keeps "E-Mail-Adresse" from reaching the street words, where "adresse"
    // would match.
    if (compact.contains(QLatin1String("email"))
        || hasWord(words, {"mail", "courriel", "messagerie", "correo", "correio", "elettronica"})) {
        // Columns that describe an e-mail address without holding one: "E-Mail-Typ" has the word
        // "typ" and is ignored, so its value is not taken for an address.
        const bool notAddress = hasWord(words,
                                        {"anzeigename", "typ", "type", "tipo", "affichage", "weergavenaam",
                                         "visualizzato", "exibicao", "mostrar", "afficher"});
        c.kind = notAddress ? Column::Ignored : Column::Email;
        return c;
    }
    const bool fax = hasPart(compact, {"fax", "telecopie"});
    const bool pager = hasPart(compact, {"pager", "piepser", "funkruf", "buscapersonas", "cercapersone", "semafoon"});
    // Pagers count as mobile, since both share the phone type kPagerPhone, as in the English
    // table.
    const bool mobile = pager
        || hasPart(compact, {"mobil", "mobiel", "handy", "portable", "movil", "celular", "cellulare", "telemovel"});
    if (fax || mobile || hasPart(compact, {"telefon", "telephone", "telefono", "telefoon", "telefone"})
        || hasWord(words, {"tel"})) {
        c.kind = Column::Phone;
        c.fax = fax;
        // A mobile word outranks the place: "Mobiltelefon privat" gets the code of kPagerPhone,
        // while "Telefon privat" gets that of kHomePhone. With neither a mobile nor a place word
        // the number stays untyped.
        c.code = phoneTypeCode(mobile ? kPagerPhone : home ? kHomePhone : work ? kWorkPhone : kUntypedPhone);
        c.preferred = hasPart(compact, {"haupt", "principal", "hoofd"});
        return c;
    }
    // What is left can only be an address part or unknown. A header without a place word belongs
    // to the plain group: "Ort" is the plain city, "Ort privat" the home city.
    c.group = home ? kHome : work ? kBusiness : other ? kOther : kPlain;
    // Street is tested last because its words also stand in the names of other parts: "Adresse
    // (Ville)" holds both "adresse" and "ville" and must become the city.
    if (hasWord(words, {"plz", "cap", "cep", "npa"})
        || hasPart(compact, {"postleitzahl", "codepostal", "codigopostal", "postcode", "codicepostale"}))
        c.kind = Column::Zip;
    else if (hasWord(words,
                     {"ort", "stadt", "ville", "ciudad", "poblacion", "localidad", "citta", "localita", "comune",
                      "plaats", "woonplaats", "cidade", "localidade", "municipio"}))
        c.kind = Column::City;
    else if (hasWord(words, {"land", "pays", "pais", "paese", "nazione"}))
        c.kind = Column::Country;
    else if (hasWord(words,
                     {"bundesland", "region", "etat", "provincia", "estado", "provincie", "regione", "regio", "kanton",
                      "departement", "distrito"}))
        c.kind = Column::State;
    else if (hasWord(words,
                     {"strasse", "adresse", "rue", "calle", "direccion", "via", "indirizzo", "straat", "adres", "rua",
                      "endereco", "domicilio", "postfach", "apartado", "postbus"}))
        c.kind = Column::Street;
    // When no test matched, kind is still Unknown and entryOf makes no use of the group set above.
    return c;
}

Column columnNamed(const QString& header)
{
    // Sorts one header name into a Column. The name is trimmed for matching only; c.name keeps it
    // as it stood in the header, for reports and phone labels.
    Column c;
    c.name = header;
    const QString name = header.trimmed();
    // The export's own columns, as they are.
    for (const ContactField& f : contactFields()) {
        if (name.compare(QLatin1String(f.caption), Qt::CaseInsensitive) != 0)
            continue;
        // Leaves the loop with c unchanged, so the name goes on to the table and the patterns. As
        // Exact columns these would write one field directly and miss the gathering that entryOf
        // does for notes, e-mails and addresses.
        if (f.field == Field::Memo || f.field == Field::Email || f.property == QByteArray("ADR"))
            break;  // these feed the same place as other books' columns: below
        c.kind = Column::Exact;
        c.field = f.field;
        return c;
    }
    for (const NamedColumn& n : kNamedColumns) {
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) != 0)
            continue;
        c.kind = n.kind;
        c.group = n.group;
        // Exact rows use group as a choice between the two name fields, not as an address group.
        if (n.kind == Column::Exact)
            c.field = n.group == 0 ? Field::FirstName : Field::LastName;
        c.code = n.kind == Column::Phone ? phoneTypeCode(n.type) : QString();
        c.fax = n.fax;
        c.preferred = name.compare(QLatin1String("Primary Phone"), Qt::CaseInsensitive) == 0;
        // Only names that end in "Address" qualify: "Home Address" does, "Home Address 2" does
        // not. The constructor decides later, once the neighbouring columns are known.
        c.mayBeFormatted = n.kind == Column::Street && name.endsWith(QLatin1String("Address"), Qt::CaseInsensitive);
        return c;
    }
    // Numbered columns: "Phone 1 - Value", "E-mail 2 - Value", "Address 1 - City".
    static const QRegularExpression numbered(QStringLiteral("^(Phone|E-mail|Address) (\\d+) - (.+)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Tried after the table, so a numbered name listed there, like "Organization 1 - Name", has
    // been dealt with already. A name that does not fit the pattern gets its last chance in
    // localizedColumn.
    const QRegularExpressionMatch m = numbered.match(name);
    if (!m.hasMatch())
        return localizedColumn(header);
    const QString what = m.captured(1).toLower();
    // The pattern allows digits only, so toInt can fail only on a number too large for int, and
    // then gives 0.
    const int number = m.captured(2).toInt();
    const QString part = m.captured(3).toLower();
    if (what == QLatin1String("phone")) {
        // A phone part other than value, type or label leaves the kind Unknown, so its values are
        // reported as not imported. For e-mails and addresses an unfamiliar part is ignored
        // instead.
        if (part == QLatin1String("value"))
            c.kind = Column::PhoneValue;
        else if (part == QLatin1String("type") || part == QLatin1String("label"))
            c.kind = Column::PhoneType;
        c.group = number;
    } else if (what == QLatin1String("e-mail")) {
        c.kind = part == QLatin1String("value") ? Column::Email : Column::Ignored;
    } else {
        // Street, extended address and PO box all feed the street lines of the same group, while
        // "formatted" is held back for an address whose parts are empty.
        c.group = kNumbered + number;
        static const std::map<QString, Column::Kind> parts = {
            {QStringLiteral("street"), Column::Street},   {QStringLiteral("extended address"), Column::Street},
            {QStringLiteral("po box"), Column::Street},   {QStringLiteral("city"), Column::City},
            {QStringLiteral("region"), Column::State},    {QStringLiteral("postal code"), Column::Zip},
            {QStringLiteral("country"), Column::Country}, {QStringLiteral("formatted"), Column::Formatted},
        };
        const auto it = parts.find(part);
        c.kind = it != parts.end() ? it->second : Column::Ignored;  // Type, Label
    }
    return c;
}

}  // namespace

CsvColumns::CsvColumns(const QStringList& header)
{
    // One Column per header name, in header order and with none left out, because entryOf pairs
    // column i with field i of a record.
    for (const QString& name : header)
        columns_.push_back(columnNamed(name));
    // "Home Address" is the street beside "Home Address2", but the whole
    // address beside "Home Street".
    for (Column& c : columns_) {
        if (!c.mayBeFormatted)
            continue;
        // The column has to have company in its own group: a street column whose name lacks
        // "Address". With "Home Street" present, "Home Address" turns into Formatted; with only
        // "Home Address 2" it stays a street line. Columns already turned were never candidates
        // for other, so the order of this loop does not matter.
        for (const Column& other : columns_)
            if (&other != &c && other.kind == Column::Street && other.group == c.group && !other.mayBeFormatted
                && !other.name.contains(QLatin1String("Address"), Qt::CaseInsensitive))
                c.kind = Column::Formatted;
    }
}

CsvColumns::~CsvColumns() = default;

bool CsvColumns::knowsAny() const
{
    // Ignored columns count as known too. An empty header gives false.
    return std::any_of(columns_.begin(), columns_.end(), [](const Column& c) { return c.kind != Column::Unknown; });
}

QStringList CsvColumns::unknownNames() const
{
    // Names come back as written in the header, in its order, and a name that occurs twice is
    // listed twice.
    QStringList names;
    for (const Column& c : columns_)
        if (c.kind == Column::Unknown)
            names << c.name;
    return names;
}

Conversion CsvColumns::entryOf(const QStringList& fields) const
{
    EntryBuilder b;
    // A record may be shorter or longer than the header. Columns without a field add nothing, and
    // fields beyond the last column are not looked at.
    const std::size_t n = std::min(columns_.size(), static_cast<std::size_t>(fields.size()));
    // The export's own columns first: they say exactly what goes where.
    for (std::size_t i = 0; i < n; ++i) {
        const Column& c = columns_[i];
        // When several columns feed one field, the last non-empty value stands: "Smith" followed
        // by an empty column stays "Smith". An empty value is written only over an empty field or
        // one that holds kNoPhoneType.
        if (c.kind == Column::Exact
            && (!fields[int(i)].isEmpty() || b.e[c.field] == kNoPhoneType || b.e[c.field].isEmpty()))
            b.e[c.field] = fields[int(i)];
    }
    // Numbers count from 1, slots from 0. A number with an area, exchange, line or real phone type
    // set by the exact columns has its slot taken now, before the next pass hands further numbers
    // to addNumber.
    for (int number = 1; number <= 2; ++number) {
        const NumberFields& f = numberFields(number);
        if (!b.e[f.area].isEmpty() || !b.e[f.exchange].isEmpty() || !b.e[f.line].isEmpty()
            || (b.e[f.type] != kNoPhoneType && !b.e[f.type].isEmpty()))
            b.takeSlot(number - 1);
    }

    // Parts of one address can stand anywhere in the record, so they are gathered by group and
    // handed over after the loop. The map's key order then puts home first, followed by plain,
    // business, other and the numbered ones.
    std::map<int, Address> addresses;
    std::map<int, QString> formatted;
    std::map<int, QString> phoneTypes;
    QString fullName;
    QString company;
    QString jobTitle;
    QString middle;
    // Types are collected in a pass of their own because a type column may stand to the right of
    // its value column. The value needs the type for its code, rank, fax mark and label.
    for (std::size_t i = 0; i < n; ++i) {
        const Column& c = columns_[i];
        if (c.kind == Column::PhoneType)
            phoneTypes[c.group] = fields[int(i)];
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Column& c = columns_[i];
        const QString& v = fields[int(i)];
        switch (c.kind) {
        case Column::Unknown:
            if (!v.isEmpty())
                b.notImported << c.name;
            break;
        case Column::Ignored:
        case Column::Exact:
        case Column::PhoneType: break;
        case Column::Middle:
            // Several middle name columns are joined with a space: "Anne" and "Marie" give "Anne
            // Marie". The outer trim removes the space that joining to a still empty middle leaves
            // in front.
            if (!v.trimmed().isEmpty())
                middle = QStringList{middle, v.trimmed()}.join(QLatin1Char(' ')).trimmed();
            break;
        case Column::Company:
            // The first column with text wins, here as for the job title and the full name; later
            // ones are passed over.
            if (company.isEmpty())
                company = v.trimmed();
            break;
        case Column::JobTitle:
            if (jobTitle.isEmpty())
                jobTitle = v.trimmed();
            break;
        case Column::Formatted:
            if (!v.trimmed().isEmpty())
                formatted[c.group] = v;
            // Creates the address if it is not there yet. Without this a group that has only its
            // whole text would be missing from addresses, and the loop below would never look at
            // that text.
            addresses[c.group];
            break;
        case Column::FullName:
            if (fullName.isEmpty())
                fullName = v;
            break;
        case Column::Notes:
            if (!v.isEmpty())
                b.notes << v;
            break;
        case Column::Email: b.addEmail(v); break;
        // Street columns add up, one line per column in header order, so "Home Street" and "Home
        // Street 2" give two lines. The other parts hold one value, that of the last column.
        case Column::Street: addresses[c.group].streets << v; break;
        case Column::City: addresses[c.group].city = v; break;
        case Column::State: addresses[c.group].state = v; break;
        case Column::Zip: addresses[c.group].zip = v; break;
        case Column::Country: addresses[c.group].country = v; break;
        case Column::Phone:
            // The column's own name serves as the label. The code fixed when the header was read
            // is compared with the three known types to give numberRank its home, work and mobile
            // marks.
            b.addNumber(v, c.code, c.name.trimmed(), c.fax, false,
                        numberRank(c.preferred, c.code == phoneTypeCode(kHomePhone),
                                   c.code == phoneTypeCode(kWorkPhone), c.code == phoneTypeCode(kPagerPhone)));
            break;
        case Column::PhoneValue: {
            // The type is free text, so it is searched for words: "Work Fax" sets both work and
            // fax. A value without a type column finds an empty string here, gets no marks and is
            // labelled "Phone".
            const QString type = phoneTypes[c.group].toLower();
            const bool fax = type.contains(QLatin1String("fax"));
            const bool home = type.contains(QLatin1String("home"));
            const bool work = type.contains(QLatin1String("work")) || type.contains(QLatin1String("business"));
            const bool mobile = type.contains(QLatin1String("mobile")) || type.contains(QLatin1String("cell"))
                || type.contains(QLatin1String("pager"));
            const QString code = phoneCode(home, work, mobile);
            const int rank = numberRank(type.contains(QLatin1String("pref")) || type.contains(QLatin1String("main")),
                                        home, work, mobile);
            const QString label =
                phoneTypes[c.group].trimmed().isEmpty() ? QStringLiteral("Phone") : phoneTypes[c.group].trimmed();
            // One column may hold several numbers: "a ::: b".
            for (const QString& number : v.split(QStringLiteral(" ::: ")))
                b.addNumber(number, code, label, fax, false, rank);
            break;
        }
        }
    }
    for (auto& [group, a] : addresses) {
        a.label = group == kHome ? QStringLiteral("Home address")
            : group == kBusiness ? QStringLiteral("Business address")
            : group == kOther    ? QStringLiteral("Other address")
                                 : QStringLiteral("Address");
        // The address written whole, when its parts are not there.
        const auto whole = formatted.find(group);
        // CR LF becomes LF before the split, so both kinds of line end work. Blank lines are
        // dropped and the others trimmed: "1 Main St", an empty line and "Springfield" give two
        // street lines.
        if (a.isEmpty() && whole != formatted.end())
            for (const QString& line :
                 QString(whole->second).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n')))
                if (!line.trimmed().isEmpty())
                    a.streets << line.trimmed();
        b.addAddress(a);
    }
    // A display name that is the company's own is no person's name.
    if (b.e.firstName.isEmpty() && b.e.lastName.isEmpty() && (company.isEmpty() || fullName.trimmed() != company))
        b.setNameFrom(fullName);
    // Depends on the name step above having run. That step skips a display name equal to the
    // company when first and last name are both empty, which lets the company reach Last Name
    // here. With a personal name present the company is kept as a "Company: " line instead.
    if (!b.hasPersonalName() && !company.isEmpty()) {
        // A company's record: its name whole in Last Name, the sort column.
        b.e.lastName = company;
    } else if (!company.isEmpty()) {
        b.company << QStringLiteral("Company: ") + company;
    }
    if (!jobTitle.isEmpty())
        b.company << QStringLiteral("Title: ") + jobTitle;
    // Middle names are not merged into the first or last name; they are carried along as a
    // labelled line in rest.
    if (!middle.isEmpty())
        b.rest << QStringLiteral("Additional names: ") + middle;
    // finish comes last, when the numbers, addresses, names and extra lines have all been handed
    // to the builder.
    return b.finish();
}

QStringList csvHeader()
{
    // Built from contactFields(), the same list columnNamed compares captions with, so a header
    // written here is recognised when it is read back.
    QStringList header;
    for (const ContactField& f : contactFields())
        header << QLatin1String(f.caption);
    return header;
}

QStringList csvRecord(const Entry& entry)
{
    // The values have to come in the order of contactFields(), because a record carries no names
    // of its own and is matched to csvHeader() by position.
    return entry.values();
}

void appendCsvHeader(QByteArray& out)
{
    // Appends to out without clearing it, so the header has to be written before the first entry.
    QString line;
    appendCsvRecord(line, csvHeader());
    out += line.toUtf8();
}

void appendCsvEntry(QByteArray& out, const Entry& entry, CardNotes&)
{
    // The record is put together as text first, which lets the quoting look at characters, and is
    // then encoded as UTF-8. CSV has nothing to add to the card notes, so that parameter has no
    // name.
    QString line;
    appendCsvRecord(line, csvRecord(entry));
    out += line.toUtf8();
}

}  // namespace qel

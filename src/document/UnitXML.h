#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

// One field record of an application: a key, its value and its input limit.
struct TXMLRecord
{
    QString Key;
    QString Extra; // read and carried, never used by the form
    QString Value;
    qint32 MaxLength = 0; // 0: no limit
};

// The records built by the last load, in document order.
class TXMLRecords
{
public:
    TXMLRecord& Add();
    TXMLRecord& Items(qsizetype index) { return FItems.at(static_cast<size_t>(index)); }
    const TXMLRecord& Items(qsizetype index) const { return FItems.at(static_cast<size_t>(index)); }
    qsizetype Count() const { return static_cast<qsizetype>(FItems.size()); }
    void Clear() { FItems.clear(); }

private:
    std::deque<TXMLRecord> FItems; // deque: Add() keeps earlier references valid
};

// The field-record document: a positional XML document and the records read from it.
// No operation lets an error out; failures are reported by result and kept in ErrorText().
class TOperateXML
{
public:
    TOperateXML();
    virtual ~TOperateXML();
    TOperateXML(const TOperateXML&) = delete;
    TOperateXML& operator=(const TOperateXML&) = delete;

    // A load that fails leaves the document and its records as they were.
    bool LoadFromFile(const QString& fileName);
    bool SaveToFile(const QString& fileName);
    // The same from and into memory: name stands for the file in messages. A document kept
    // elsewhere than in a file of its own (written by other means) reads and writes as one.
    bool LoadFromBytes(const QByteArray& bytes, const QString& name);
    bool SaveToBytes(QByteArray* bytes, const QString& name);

    qint32 GetMaxLength(const QString& key) const;
    QString GetValue(const QString& key) const;
    void SetValue(const QString& key, const QString& value);
    // Whether a record answers to the key (matched as GetValue matches it).
    bool HasKey(const QString& key) const;
    // The first record answering to the key, or nullptr.
    const TXMLRecord* FindRecord(const QString& key) const;
    // Appends a record with an empty value after the last one, its element and children
    // named as the last record's are (the template's names in a document without records).
    // False when the document has no root element or a record already answers to the key.
    bool AddRecord(const QString& key, const QString& extra, qint32 maxLength);
    // Keys of the records added since the last load or successful save, in order.
    const QStringList& AddedKeys() const { return FAddedKeys; }

    const TXMLRecords& Records() const { return FRecords; }
    // Message of the last error; never cleared once set.
    const QString& ErrorText() const { return FErrorText; }

private:
    struct Document;
    static bool load(const QString& fileName, Document& document, TXMLRecords& records,
                     QString* error);
    static bool parse(QByteArray bytes, const QString& name, Document& document,
                      TXMLRecords& records, QString* error);
    bool loadWith(const std::function<bool(Document&, TXMLRecords&, QString*)>& read,
                  const QString& name);
    bool save(const QString& fileName, QString* error);
    bool compose(const QString& name, QByteArray* bytes, QString* error);

    std::unique_ptr<Document> FDocument;
    TXMLRecords FRecords;
    QStringList FAddedKeys;
    QString FErrorText;
};

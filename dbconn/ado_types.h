/*
 * ADO's numeric codes for field types, schema rowsets, cursor locations, cursor types, lock types
 * and the affect option. They are plain int enums, so the numbers are the ones ADO code passes and
 * expects. Each enum lists only some of ADO's values.
 */
#pragma once

namespace morvik {

// Field types as result sets report them, with the codes ADO gives them.
enum DataTypeEnum : int {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBoolean = 11,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adBigInt = 20,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adDBTimeStamp = 135,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
};

// Connection::OpenSchema serves only these two and throws for any other schema.
enum SchemaEnum : int {
    adSchemaColumns = 4,
    adSchemaTables = 20,
};

enum CursorLocationEnum : int {
    adUseServer = 2,
    adUseClient = 3,
};

enum CursorTypeEnum : int {
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3,
};

enum LockTypeEnum : int {
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
};

enum AffectEnum : int {
    adAffectCurrent = 1,
};

}  // namespace morvik

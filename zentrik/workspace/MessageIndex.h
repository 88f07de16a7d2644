#pragma once

// Indices of the message tables, each named after its English text.
namespace zk {

// AlgorithmMessages: raised as ELineMessage, read with AlgorithmText.
namespace AlgMsg {
constexpr int kObjectTooLong = 0;
constexpr int kCanNotGetMemory = 1;
constexpr int kCanNotSaveFile = 2;
constexpr int kCanNotOpenFile = 3;
constexpr int kAlgorithmModified = 5;
constexpr int kText = 6;                    // "Text: \" " before a searched text
constexpr int kNotFound = 7;                // " \" not Found" after it
constexpr int kBadVersionOfFile = 8;
constexpr int kValueOutOfRange = 11;
constexpr int kBracketExpected = 12;
constexpr int kErrorInFile = 15;
constexpr int kDataExpected = 16;
constexpr int kOutOfMemory = 17;
constexpr int kCompileCanceled = 19;
constexpr int kRedundantBracket = 20;
constexpr int kByteNumberExpected = 21;
constexpr int kByteNumberRange = 22;
constexpr int kIntFormatExpected = 24;     // "Int16", "Int24" or "Int32"
constexpr int kCanNotDefineConstant = 25;
constexpr int kOneByteFormatExpected = 26;
constexpr int kValueExpected = 27;
constexpr int kNameExpected = 28;
constexpr int kBadSetterType = 29;
constexpr int kComponentAbsent = 30;        // "This peripherial component does not exist..."
constexpr int kExpected = 35;               // " expexted", after what was expected
constexpr int kFormatExpected = 36;
constexpr int kTooManyFormats = 37;
constexpr int kCanNotBeCreated = 38;
constexpr int kBreakpointVectorTooLong = 39;
constexpr int kStackPointer = 40;           // "Stack pointer: " before the monitor's frame address
constexpr int kLessThanLimit = 41;          // after it, before the limit
constexpr int kNumberBaseExpected = 42;     // "b", "o" or "h"
constexpr int kConstantTooLarge = 43;
constexpr int kCopyInstalledProject = 44;  // followed by the folder of the copy
constexpr int kCopyNotMade = 45;           // followed by the folder and one of the reasons below
constexpr int kFileInTheWay = 46;
constexpr int kNoPermissionToWrite = 47;
constexpr int kFileOfAnOpenPage = 48;      // after kCanNotSaveFile and the name
constexpr int kAlreadyExists = 49;         // after the quoted name: the question whether to replace it
constexpr int kOwnFileOfTheProject = 50;   // after kCanNotSaveFile and the name, or before kCanNotOpenFile
constexpr int kBackupOverAnOpenPage = 51;  // before kCanNotOpenFile
constexpr int kNotAPageName = 52;          // before kCanNotOpenFile
constexpr int kNotAFile = 53;              // after kCanNotSaveFile and the name
} // namespace AlgMsg

// AVRMessages: raised as EAVRMessage, read with AVRText.
namespace AVRMsg {
constexpr int kNameOrArrayExpected = 3;
constexpr int kRedundantParameter = 4;
constexpr int kUndeclaredSection = 6;
constexpr int kNameExpected = 7;
constexpr int kIndexIs = 11;
constexpr int kCanBeFrom = 12;              // " ( Can be from 0 to ", after kIndexIs and the index
constexpr int kReservedWord = 14;
constexpr int kAlreadyDeclaredAs = 15;      // followed by one of the name kinds below
constexpr int kSRAMAddress = 16;
constexpr int kStandardRegisterName = 17;
constexpr int kStandardPortName = 18;
constexpr int kLengthExpected = 19;
constexpr int kEEPROMAddress = 20;
constexpr int kOutOfLimit = 21;             // ", out of limit: ", after an address
constexpr int kFileNameExpected = 23;
constexpr int kFileNotFound = 25;
constexpr int kExpressionOrValueExpected = 27;
constexpr int kProgramAddress = 28;
constexpr int kAddress = 30;
constexpr int kAlreadyOccupied = 31;        // " of program is already occupited"
constexpr int kRegisterName = 35;
constexpr int kPortName = 36;
constexpr int kSRAMName = 37;
constexpr int kEEPROMName = 38;
constexpr int kConstantName = 39;
constexpr int kLabelName = 40;
constexpr int kByteNumberExpected = 45;
constexpr int kByteNumberRange = 46;
constexpr int kTooManyImmediateValues = 47;
constexpr int kTooManyRegisters = 48;
constexpr int kTooManyPorts = 49;
constexpr int kBitIndexRange = 51;
constexpr int kTooManyBitIndexes = 52;
constexpr int kTemplateNotFound = 53;
constexpr int kConstantIs = 55;
constexpr int kAtMost63 = 57;
constexpr int kPortIndexIs = 58;
constexpr int kAtMost31Here = 59;
constexpr int kZeroOrOne = 60;
constexpr int kCanNotSaveFile = 62;
constexpr int kVectorTooLong = 64;
constexpr int kSkipExpected = 65;
constexpr int kUnknownCondition = 66;
constexpr int kVectorWithoutAddress = 67;
constexpr int kCanNotLoadFile = 74;
constexpr int kChipTypeUndefined = 77;
constexpr int kProgramSize = 90;
constexpr int kWordsFree = 91;
constexpr int kWords = 92;
constexpr int kIOBitName = 97;
constexpr int kIORegisterExpected = 98;     // "I/O register name expected"
constexpr int kDotExpected = 99;
constexpr int kBitIndexExpected = 100;
constexpr int kStandardInterruptName = 110;
constexpr int kInterruptNameExpected = 112;
constexpr int kUnknownInterruptName = 113;
constexpr int kBadFileName = 114;
constexpr int kUndeclaredName = 115;
constexpr int kTooManySRAMVariables = 120;
constexpr int kTooManyEEPROMVariables = 121;
constexpr int kOneByteRegisterExpected = 122;
constexpr int kDoubleIORecipient = 123;
constexpr int kUnknownMacroOperation = 124;
constexpr int kFormatsMustBeEqual = 125;
constexpr int kConstantReceiver = 126;
constexpr int kIORegisterNameExpected = 128; // "I/O Register name expected", another spelling
constexpr int kEEPROMDataSize = 131;
constexpr int kBytesFree = 132;
constexpr int kBytes = 133;
constexpr int kSRAMDataSize = 134;
constexpr int kRegister16To31Only = 135;
constexpr int kRegister16To23Only = 136;
constexpr int kEvenRegisterOnly = 137;
constexpr int kErrorInChipFile = 138;
constexpr int kBadChipName = 139;
constexpr int kChipFileSection = 140;        // followed by the section's name and the next text
constexpr int kSectionExpected = 141;
constexpr int kMisnamedJumps = 142;         // the heading of the jumps that reach a label of another name
constexpr int kRow = 143;                   // ", row ", after the page
constexpr int kLeadsTo = 144;               // "\" leads to \"", between the jump's name and the label's
constexpr int kStopPage = 145;              // a stop point without a call: "page ", its page
constexpr int kStopOffset = 146;            // then ", object at offset ", its object, then the reason:
constexpr int kStopAfterSkip = 147;
constexpr int kStopOnInterruptLabel = 148;
constexpr int kStopOnSetter = 149;
constexpr int kStopOnJumpVector = 150;
constexpr int kBelowLowest = 151;           // after an address below the lowest allowed, before that one
} // namespace AVRMsg

} // namespace zk

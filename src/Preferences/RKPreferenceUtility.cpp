#include "Preferences/RKPreferenceUtility.h"

QString RKPreferenceUtility::codecForCompressionType(qint64 compressionType)
{
    return compressionType == 0 ? kVideoCodecH264 : kVideoCodecJPEG;
}

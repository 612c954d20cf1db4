/*
 * Makes the application properties a game singleton, returned by GetInstance through the game
 * singleton table.
 */
#include "CAppProperties.h"

#include "GameSingleton.h"

CAppProperties::CAppProperties() : CSingleton(ClassId_CAppProperties) {}

CAppProperties::~CAppProperties() {}

CAppProperties* CAppProperties::GetInstance() { return GetGameSingleton<CAppProperties>(ClassId_CAppProperties); }

# fsutil keeps both settings in the registry values this tweak records
# (NtfsDisableLastAccessUpdate, NtfsDisable8dot3NameCreation), and Korvane puts those back as they
# were before apply; both take effect at the next restart. Nothing is left for a script to do.
Write-Output 'NTFS settings are restored from their recorded values'

Write-Output 'Storage Sense cleanup settings removed'

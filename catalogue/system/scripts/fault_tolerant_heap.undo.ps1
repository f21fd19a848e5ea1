Write-Host 'Fault Tolerant Heap is enabled again by its registry setting.'

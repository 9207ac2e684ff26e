-- The dispensary's lists as the pharmacy now works: a drug line refunded before it was
-- dispensed is dispensed only as far as it is still charged.

-- A drug line refunded in full before it was dispensed is not dispensed: the two lists of
-- undispensed documents leave it out, and the dispensing dialog shows what is still charged.
update t_sys_app_detail set content = replace(content,
    'e.dispenseid = 0 and a.sflag = 2</value>',
    'e.dispenseid = 0 and e.qt + isnull((select sum(r.qt) from T_Ihp_Advice_Exe r where r.sflag = 4 and r.state = 1 and r.ownerid = e.id), 0) &gt; 0.0001 and a.sflag = 2</value>')
  where id = 'DispensaryHospitalVie_Formedicine_sg' and content not like '%r.ownerid = e.id%';
update t_sys_app_detail set content = replace(content,
    'e.dispenseid = 0 and a.sflag in (0, 1)</value>',
    'e.dispenseid = 0 and e.qt + isnull((select sum(r.qt) from T_Ihp_Advice_Exe r where r.sflag = 4 and r.state = 1 and r.ownerid = e.id), 0) &gt; 0.0001 and a.sflag in (0, 1)</value>')
  where id = 'fmDispensaryIhpDocNur_sg' and content not like '%r.ownerid = e.id%';
update t_sys_app_detail set content = replace(replace(content,
    'select e.id, e.advexeid, p.name 姓名, c.name 药品名称, c.speccode 规格, e.qt, ',
    'select e.id, e.advexeid, p.name 姓名, c.name 药品名称, c.speccode 规格, e.qt + isnull((select sum(r.qt) from T_Ihp_Advice_Exe r where r.sflag = 4 and r.state = 1 and r.ownerid = e.id), 0) qt, '),
    'e.dispenseid = 0 and charindex(',
    'e.dispenseid = 0 and e.qt + isnull((select sum(r.qt) from T_Ihp_Advice_Exe r where r.sflag = 4 and r.state = 1 and r.ownerid = e.id), 0) &gt; 0.0001 and charindex(')
  where id = 'DispensingDrug_SG_sg' and content not like '%r.ownerid = e.id%';

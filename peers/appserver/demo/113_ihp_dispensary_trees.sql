-- The dispensary "住院配药": the lists filter by the condition panel's multi-select ward tree
-- (flow parameter 120), the multi-select doctor tree (flow parameter 73; the doctor box sends
-- one id the same way) and the admission-department tree, each a comma list of ids.
update t_sys_app_detail set content = replace(content, '<value>group by e.advexeid',
    '<dynamic prepend="and"><param property="Ward_Multiselect!=@null">charindex('','' + convert(varchar(20), i.wardid) + '','', '','' + #Ward_Multiselect# + '','') &gt; 0</param></dynamic>'
    || '<dynamic prepend="and"><param property="deptid_Multiselect!=@null">charindex('','' + convert(varchar(20), i.deptid) + '','', '','' + #deptid_Multiselect# + '','') &gt; 0</param></dynamic>'
    || '<dynamic prepend="and"><param property="docid_advice!=@null">charindex('','' + convert(varchar(20), a.docid) + '','', '','' + #docid_advice# + '','') &gt; 0</param></dynamic>'
    || '<value>group by e.advexeid')
  where id in ('DispensaryHospitalVie_Formedicine_sg', 'DispensaryHospitalVie_Return_sg',
               'DispensaryHospitalVie_SG1_sg', 'fmDispensaryIhpDocNur_sg', 'DispenNur_Return_sg')
    and content not like '%Ward_Multiselect%';
